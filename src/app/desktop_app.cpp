#include "app/desktop_app.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/directories.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "library/generation_tasks.hpp"
#include "platform/clock.hpp"
#include "platform/media_route.hpp"
#include "platform/path_resolver.hpp"
#include "platform/process_control.hpp"
#include "platform/single_instance.hpp"
#include "platform/webview.hpp"
#include "shell/app_config.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/dispatcher.hpp"
#include "shell/invoke_router.hpp"
#include "shell/page_origin.hpp"
#include "shell/program_folder.hpp"
#include "shell/task_pool.hpp"
#include "shell/updater.hpp"
#include "shell/updater_settings.hpp"

namespace tess::embedded {
extern std::string_view const page_api_script;
extern std::string_view const bridge_world_script;
extern std::string_view const window_icon_png;
}

namespace tess {

namespace {

void fill_placeholder(std::string& text, std::string_view placeholder, std::string_view value)
{
    if (auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), value);
}

// The page API with the media route's address and the release feed, which
// the page reads itself (the same feed as the updater's).
std::string page_api(std::string_view script, std::string const& media_base, std::string const& feed)
{
    std::string text(script);
    fill_placeholder(text, "@MEDIA_BASE@", media_base);
    // A JSON string is a script's string literal.
    fill_placeholder(text, "'@UPDATE_FEED_URL@'", dump_json(feed));
    return text;
}

UpdaterConfig installed_program_updater(UpdaterSettings settings, std::filesystem::path const& certificate)
{
    return {
        .endpoint = std::move(settings.endpoint),
        .current_version = std::string(app_config::version),
        .install = {
            .program_folder = program_folder(),
            .executable_name = program_executable().filename().string(),
            .public_key = std::move(settings.public_key),
            .http = { .https_only = true, .ca_file = certificate.string() },
        },
    };
}

// Answers null when another program runs on the data folder. A program
// started by a restart waits for the one it replaces to end.
Result<std::unique_ptr<platform::SingleInstance>> claim_data_folder(platform::PathResolver const& paths)
{
    bool const restarted = std::getenv(platform::restarted_variable) != nullptr;
    // Not passed on to the tools this program starts.
    ::unsetenv(platform::restarted_variable);
    auto folder = TRY(paths.app_data_dir());
    TRY(create_private_dir(folder));
    auto const wait = restarted ? std::chrono::milliseconds(10'000) : std::chrono::milliseconds(0);
    return platform::SingleInstance::claim(folder, platform::present_window, wait);
}

// Passes on the launcher's startup-notification id, which lets the running
// window take the focus.
void show_running_window(platform::PathResolver const& paths)
{
    char const* startup_id = std::getenv("DESKTOP_STARTUP_ID");
    auto folder = paths.app_data_dir();
    auto shown = folder ? platform::ask_to_show(*folder, startup_id ? startup_id : "") : Result<void>(std::unexpected(folder.error()));
    if (shown)
        std::fputs("Tessellarium already runs on this data folder: its window is brought to the front\n", stderr);
    else
        std::fprintf(stderr, "Tessellarium already runs on this data folder and cannot be reached: %s\n", shown.error().text().c_str());
}

// A task still running belongs to the program's last run, which will never
// finish it; left alone it would hold a place of the task limits for hours
// (see decisions.md: tasks-end-with-their-run).
void end_tasks_of_last_run(CommandContext const& context)
{
    if (auto ended = end_interrupted_tasks(context); !ended)
        std::fprintf(stderr, "Tessellarium cannot end the tasks of its last run: %s\n", ended.error().text().c_str());
}

void send_to_channel(std::int64_t channel, nlohmann::json const& message)
{
    platform::post_page_message(dump_json({ { "channel", channel }, { "payload", message } }));
}

}

std::expected<void, std::string> run_desktop(GeneratedContext const& generated, DesktopOptions options)
{
    auto const& folder = program_folder();
    if (folder.empty())
        return std::unexpected("ProgramFolder { reason: \"/proc/self/exe names no executable\" }");
    platform::SystemPathResolver paths(platform::application_identifier, folder / "resources");
    // One program per data folder: a second one would overwrite the first
    // one's records with its own (see decisions.md: one-program-per-folder).
    auto instance = claim_data_folder(paths);
    if (!instance)
        std::fprintf(stderr, "Tessellarium cannot lock its data folder: %s\n", instance.error().text().c_str());
    else if (!*instance) {
        show_running_window(paths);
        return {};
    }
    platform::SystemOpener system_opener;
    platform::Opener const& opener = options.opener ? *options.opener : system_opener;
    platform::SystemClock clock;
    // Taken before anything can move the program's files: an update swaps
    // the folder while this process runs.
    platform::SystemProcessControl process(program_executable());
    remove_update_leftovers(program_folder());
    std::string const feed = options.updater.endpoint;
    Updater updater(installed_program_updater(std::move(options.updater), options.feed_certificate));
    TaskPool tasks;
    CommandContext context { paths, opener, clock, tasks, options.settings_text, options.trend_config_text };
    Dispatcher dispatcher(std::move(options.commands), context, platform::post_to_main_thread);
    ShellServices services { opener, process };
    InvokeRoutes const routes { dispatcher, updater, services, tasks, send_to_channel, platform::post_to_main_thread };
    AssetScope const scope(paths.app_data_dir().value_or(std::filesystem::path()));
    std::string const origin(page_origin());

    auto media = platform::MediaRoute::start(
        [&](std::string_view path) { return serve_asset(scope, path, std::nullopt, origin); });
    if (!media)
        return std::unexpected("MediaRoute { reason: " + dump_json(media.error().text()) + " }");

    platform::WebviewWindow window {
        .title = std::string(app_config::window_title),
        .width = app_config::window_width,
        .height = app_config::window_height,
        .min_width = app_config::window_min_width,
        .min_height = app_config::window_min_height,
        .start_url = origin + "/" + std::string(app_config::window_page),
        .app_scheme = std::string(app_config::app_scheme),
        .asset_scheme = std::string(app_config::asset_scheme),
        .page_script = page_api(embedded::page_api_script, (*media)->base_url(), feed),
        .bridge_script = std::string(embedded::bridge_world_script),
        .icon_png = embedded::window_icon_png,
        .storage_name = std::string(app_config::web_storage_name),
        .light_background = app_config::light_background,
        .dark_background = app_config::dark_background,
        .automation = options.automation,
        .loopback_certificate = options.automation ? options.feed_certificate : std::filesystem::path(),
    };
    platform::WebviewHandlers handlers {
        .is_page = [&](std::string_view uri) { return is_in_origin(uri, origin); },
        .serve_app = [&](std::string_view method, std::string_view path) {
            return serve_app_file(generated.page_files, method, path);
        },
        .serve_asset = [&](std::string_view path, std::optional<std::string_view> range) {
            return serve_asset(scope, path, range, origin);
        },
        .invoke = [&](std::string payload, bool from_app_page, std::function<void(std::string)> reply) {
            route_invoke(routes, std::move(payload), from_app_page, std::move(reply));
        },
        .open_external = [&](std::string const& url) { (void)opener.open_url(url); },
        .ready = [&] {
            run_startup_hook(paths);
            // After the migration, which would not copy an older store over
            // one opened here; and only by the program holding the folder.
            if (instance && *instance)
                end_tasks_of_last_run(context);
        },
    };
    auto ran = platform::run_webview(window, handlers);
    if (!ran)
        return ran;
    // Closing the window ends the process at once: a running task (a video
    // download may take minutes) is not waited for, and none of them can
    // reach the shell's state after it is gone.
    std::fflush(nullptr);
    std::quick_exit(0);
}

}
