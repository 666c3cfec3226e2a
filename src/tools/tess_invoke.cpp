// Runs one command through the real dispatcher without a window:
//   tess-invoke [--data-dir DIR] [--resource-dir DIR] [--settings FILE] [--trend-config FILE] [--video-poll-ms N] NAME [JSON]
// Prints the answer as JSON; a rejection is printed as a JSON string and
// exits with status 1. Paths are opened by a recorder, never launched.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/opener.hpp"
#include "platform/path_resolver.hpp"
#include "shell/dispatcher.hpp"
#include "shell/task_pool.hpp"
#include "shell/text.hpp"

namespace {

std::optional<std::string> read_file(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int usage()
{
    std::cerr << "usage: tess-invoke [--data-dir DIR] [--resource-dir DIR] [--settings FILE] [--trend-config FILE] [--video-poll-ms N] NAME [JSON]\n";
    return 2;
}

}

int main(int argc, char** argv)
{
    std::string data_dir;
    std::string resource_dir = TESS_RESOURCE_DIR;
    std::string settings_text(tess::compiled_settings_text());
    std::string trend_config_text(tess::compiled_trend_config_text());
    tess::VideoPollTiming video_poll;
    int index = 1;
    for (; index + 1 < argc && std::string_view(argv[index]).starts_with("--"); index += 2) {
        std::string_view option = argv[index];
        if (option == "--data-dir") {
            data_dir = argv[index + 1];
        } else if (option == "--resource-dir") {
            resource_dir = argv[index + 1];
        } else if (option == "--settings") {
            auto text = read_file(argv[index + 1]);
            if (!text) {
                std::cerr << "cannot read " << argv[index + 1] << "\n";
                return 2;
            }
            settings_text = *text;
        } else if (option == "--trend-config") {
            auto text = read_file(argv[index + 1]);
            if (!text) {
                std::cerr << "cannot read " << argv[index + 1] << "\n";
                return 2;
            }
            trend_config_text = *text;
        } else if (option == "--video-poll-ms") {
            video_poll.interval = std::chrono::milliseconds(std::atoi(argv[index + 1]));
        } else {
            return usage();
        }
    }
    if (index >= argc)
        return usage();
    std::string name = argv[index];
    nlohmann::json payload = nlohmann::json::object();
    if (index + 1 < argc) {
        payload = nlohmann::json::parse(argv[index + 1], nullptr, false);
        if (payload.is_discarded()) {
            std::cerr << "arguments are not JSON\n";
            return 2;
        }
    }

    std::unique_ptr<tess::platform::PathResolver> paths;
    if (data_dir.empty())
        paths = std::make_unique<tess::platform::SystemPathResolver>(tess::platform::application_identifier, resource_dir);
    else
        paths = std::make_unique<tess::platform::FixedPathResolver>(data_dir, resource_dir);
    tess::platform::RecordingOpener opener;
    tess::platform::SystemClock clock;
    tess::TaskPool tasks;
    tess::CommandContext context { *paths, opener, clock, tasks, settings_text };
    context.trend_config_text = trend_config_text;
    context.video_poll = video_poll;
    tess::Dispatcher dispatcher(tess::all_commands(), context, [](std::function<void()> job) { job(); });

    std::promise<tess::CommandAnswer> answered;
    dispatcher.invoke(tess::CommandArgs(name, std::move(payload)),
        [&](tess::CommandAnswer answer) { answered.set_value(std::move(answer)); });
    auto answer = answered.get_future().get();
    for (auto const& opened : opener.opened())
        std::cerr << "opened: " << opened << "\n";
    if (!answer) {
        std::cout << tess::dump_json(answer.error()) << "\n";
        return 1;
    }
    if (tess::is_json_text_value(*answer)) {
        // Already text: written as it stands, without another copy.
        auto const& bytes = answer->get_binary();
        std::cout.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) << "\n";
        return 0;
    }
    std::cout << tess::dump_json(*answer) << "\n";
    return 0;
}
