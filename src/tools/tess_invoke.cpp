// Runs one command through the real dispatcher without a window:
//   tess-invoke [--data-dir DIR] [--resource-dir DIR] [--settings FILE] [--trend-config FILE] [--video-poll-ms N]
//               [--update-endpoint URL] [--update-public-key TEXT] [--update-ca-file PEM] [--install-dir DIR]
//               NAME [JSON | -]
// The arguments are read as the window's bridge reads them; "-" reads them
// from standard input (uploads and deep documents exceed the command
// line's limit). Prints the answer alone as JSON; a rejection is printed as
// a JSON string and exits with status 1. Paths are opened by a recorder,
// never launched.
//
// The updater's operations run too: "plugin:updater|check" prints the
// check's answer; "plugin:updater|download_and_install" checks and installs
// what it found, printing each progress event as one JSON line, then null.

#include <cstdio>
#include <future>
#include <iostream>
#include <string>

#include "app/all_commands.hpp"
#include "base/text.hpp"
#include "platform/clock.hpp"
#include "platform/memory_advice.hpp"
#include "platform/opener.hpp"
#include "platform/path_resolver.hpp"
#include "shell/app_config.hpp"
#include "shell/dispatcher.hpp"
#include "shell/invoke_message.hpp"
#include "shell/program_folder.hpp"
#include "shell/task_pool.hpp"
#include "shell/updater.hpp"
#include "tools/tool_options.hpp"

namespace {

int usage()
{
    std::cerr << "usage: tess-invoke " << tess::tool_options_usage << " NAME [JSON | -]\n";
    return 2;
}

int print_answer(std::expected<nlohmann::json, std::string> const& answer)
{
    if (!answer) {
        std::cout << tess::dump_json(answer.error()) << "\n";
        return 1;
    }
    std::cout << tess::dump_json(*answer) << "\n";
    return 0;
}

int run_updater(tess::ToolOptions const& options, std::string const& name)
{
    tess::Updater updater({
        .endpoint = options.update_endpoint,
        .current_version = std::string(tess::app_config::version),
        .install = {
            .program_folder = options.install_dir,
            .executable_name = "tessellarium",
            .public_key = options.update_public_key,
            .http = { .https_only = true, .ca_file = options.update_ca_file },
        },
    });
    auto print_event = [](std::int64_t, nlohmann::json const& event) { std::cout << tess::dump_json(event) << std::endl; };
    auto found = tess::run_updater_operation(updater, "plugin:updater|check", {}, print_event);
    if (name == "plugin:updater|check" || !found || found->is_null())
        return print_answer(found);
    return print_answer(tess::run_updater_operation(updater, name, { { "rid", (*found)["rid"] }, { "onEvent", 0 } }, print_event));
}

}

int main(int argc, char** argv)
{
    tess::platform::return_large_blocks_when_freed();
    // Standard input is read a character at a time; unsynchronised it is buffered.
    std::ios::sync_with_stdio(false);
    int index = 1;
    // Like the window, it finds the resources beside its own executable.
    auto const& folder = tess::program_folder();
    if (folder.empty()) {
        std::cerr << "/proc/self/exe names no executable\n";
        return 1;
    }
    auto options = tess::read_tool_options(argc, argv, index, (folder / "resources").string());
    if (!options) {
        std::cerr << options.error() << "\n";
        return usage();
    }
    if (index >= argc)
        return usage();
    std::string name = argv[index];
    if (tess::is_updater_operation(name))
        return run_updater(*options, name);
    std::string_view const arguments = index + 1 < argc ? argv[index + 1] : "{}";
    auto call = arguments == "-" ? tess::read_command_arguments(name, std::cin) : tess::read_command_arguments(name, arguments);
    if (!call) {
        std::cout << tess::dump_json(call.error()) << "\n";
        return 1;
    }

    std::unique_ptr<tess::platform::PathResolver> paths;
    if (options->data_dir.empty())
        paths = std::make_unique<tess::platform::SystemPathResolver>(tess::platform::application_identifier, options->resource_dir);
    else
        paths = std::make_unique<tess::platform::FixedPathResolver>(options->data_dir, options->resource_dir);
    tess::platform::RecordingOpener opener;
    tess::platform::SystemClock clock;
    tess::TaskPool tasks;
    tess::CommandContext context { *paths, opener, clock, tasks, options->settings_text };
    context.trend_config_text = options->trend_config_text;
    context.video_poll = options->video_poll;
    tess::Dispatcher dispatcher(tess::all_commands(), context, [](std::function<void()> job) { job(); });

    std::promise<tess::CommandAnswer> answered;
    dispatcher.invoke(std::move(*call),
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
