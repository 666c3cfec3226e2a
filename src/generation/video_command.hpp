#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/command_table.hpp"

namespace tess {

// generate_video_asset: one clip from the gateway, followed through its task
// when it is not ready at once, and copied into "video-tools".
CommandReply generate_video_asset_command(CommandArgs const&, CommandContext const&);

// The prompt with "--duration N" and "--ratio R" appended where the prompt
// has no such option yet.
std::string append_video_options(std::string_view prompt, std::optional<double> duration,
    std::optional<std::string_view> aspect_ratio);
// The trimmed text when it is an http(s) or data: URL.
std::optional<std::string> remote_media_url(std::optional<std::string> const& text);

}
