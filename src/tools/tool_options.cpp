/*
 * Fills a ToolOptions in two steps: first the caller's resource folder, the compiled-in texts and
 * the program's own folder, then whatever the command line replaces. An option that is not given
 * keeps its first value. The caller's index moves along with the reading, so on success it stands
 * at the first argument not taken.
 */
#include "tools/tool_options.hpp"

#include "shell/program_folder.hpp"
#include "shell/updater_settings.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace tess {

namespace {

// None means the file could not be opened; an empty file gives an empty text, which still replaces
// the compiled-in one.
std::optional<std::string> read_file(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}

std::expected<ToolOptions, std::string> read_tool_options(int argc, char** argv, int& index, std::string resource_dir)
{
    ToolOptions options;
    options.resource_dir = std::move(resource_dir);
    options.settings_text = compiled_settings_text();
    options.trend_config_text = compiled_trend_config_text();
    auto updater = compiled_updater_settings();
    options.update_endpoint = std::move(updater.endpoint);
    options.update_public_key = std::move(updater.public_key);
    options.install_dir = program_folder().string();
    // Options are taken in pairs, and the bound on index + 1 keeps the value inside argv. A
    // repeated option replaces its earlier value.
    for (; index + 1 < argc && std::string_view(argv[index]).starts_with("--"); index += 2) {
        std::string_view option = argv[index];
        std::string value = argv[index + 1];
        if (option == "--data-dir") {
            options.data_dir = value;
        } else if (option == "--resource-dir") {
            options.resource_dir = value;
        } else if (option == "--settings" || option == "--trend-config") {
            // The fields hold the file's text, not its path, so the file is read now and a failure
            // ends the parse.
            auto text = read_file(value);
            if (!text)
                return std::unexpected("cannot read " + value);
            (option == "--settings" ? options.settings_text : options.trend_config_text) = std::move(*text);
        } else if (option == "--update-endpoint") {
            options.update_endpoint = value;
        } else if (option == "--update-public-key") {
            options.update_public_key = value;
        } else if (option == "--update-ca-file") {
            options.update_ca_file = value;
        } else if (option == "--install-dir") {
            options.install_dir = value;
        } else if (option == "--video-poll-ms") {
            options.video_poll.interval = std::chrono::milliseconds(std::atoi(value.c_str()));
        } else {
            return std::unexpected("unknown option " + std::string(option));
        }
    }
    return options;
}

}
