#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/command_context.hpp"

namespace tess {

// The options the command-line tools share: where the data lives, and the
// compiled-in texts a test replaces (settings, trend sources, video polling,
// the updater's feed, key and program folder, and a CA file that trusts a
// loopback feed's own certificate).
struct ToolOptions {
    std::string data_dir;
    std::string resource_dir;
    std::string settings_text;
    std::string trend_config_text;
    VideoPollTiming video_poll;
    std::string update_endpoint;
    std::string update_public_key;
    std::string update_ca_file;
    std::string install_dir;
};

inline constexpr std::string_view tool_options_usage
    = "[--data-dir DIR] [--resource-dir DIR] [--settings FILE] [--trend-config FILE] [--video-poll-ms N] "
      "[--update-endpoint URL] [--update-public-key TEXT] [--update-ca-file PEM] [--install-dir DIR]";

// Reads the options from argv[index] on, stopping at the first argument that
// is not an option; `index` is left there. A failure is the line to print.
std::expected<ToolOptions, std::string> read_tool_options(int argc, char** argv, int& index, std::string resource_dir);

}
