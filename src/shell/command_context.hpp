#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/opener.hpp"
#include "platform/path_resolver.hpp"
#include "shell/settings.hpp"

namespace tess {

class TaskPool;

// The trend-source configuration compiled into the program.
std::string_view compiled_trend_config_text();

// How often and how long a video generation task is followed.
struct VideoPollTiming {
    std::chrono::milliseconds interval { 3000 };
    int attempts { 120 };
};

// What every command may use besides its arguments: the application's
// paths, its opener and clock, and the compiled-in configuration texts.
// The shell builds one for the program; tests build one around a temporary
// data directory and texts that point at loopback servers.
struct CommandContext {
    platform::PathResolver const& paths;
    platform::Opener const& opener;
    platform::Clock const& clock;
    TaskPool& tasks;
    std::string_view settings_text;
    // The trend-source configuration document; tests point it at loopback feeds.
    std::string_view trend_config_text { compiled_trend_config_text() };
    VideoPollTiming video_poll {};
    // How long one run of a bundled tool (yt-dlp, ffmpeg) may take.
    std::chrono::milliseconds tool_time_limit { std::chrono::seconds(900) };
    // How long a store statement waits out another connection's lock
    // before failing.
    std::chrono::milliseconds store_busy_timeout { std::chrono::seconds(5) };
    // How long one request of the trends commands may take, redirects and
    // body included.
    std::chrono::milliseconds trend_request_time_limit { std::chrono::seconds(8) };
    // libcurl connect-to entries for the HTTP clients of the video tools;
    // tests send platform host names to loopback servers with them.
    std::vector<std::string> http_connect_to {};

    EnvMap env() const { return parse_env_text(settings_text); }
};

// The settings text compiled into the program.
std::string_view compiled_settings_text();

// The gateway origin used when the settings name no project base.
inline constexpr std::string_view default_gateway_origin = "https://gateway.relaydock.invalid";

}
