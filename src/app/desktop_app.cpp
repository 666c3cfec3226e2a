#include "app/desktop_app.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/text.hpp"
#include "platform/clock.hpp"
#include "platform/media_route.hpp"
#include "platform/path_resolver.hpp"
#include "platform/process_control.hpp"
#include "platform/webview.hpp"
#include "shell/app_config.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/dispatcher.hpp"
#include "shell/invoke_message.hpp"
#include "shell/page_origin.hpp"
#include "shell/permissions.hpp"
#include "shell/program_folder.hpp"
#include "shell/shell_operations.hpp"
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

std::string answer_text(CommandAnswer const& answer)
{
    if (answer)
        return dump_json({ { "ok", true }, { "value", *answer } });
    return dump_json({ { "ok", false }, { "error", answer.error() } });
}

std::string with_media_base(std::string_view script, std::string const& base)
{
    std::string text(script);
    constexpr std::string_view placeholder = "@MEDIA_BASE@";
    if (auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), base);
    return text;
}

UpdaterConfig installed_program_updater()
{
    auto settings = compiled_updater_settings();
    return {
        .endpoint = std::move(settings.endpoint),
        .current_version = std::string(app_config::version),
        .install = {
            .program_folder = program_folder(),
            .executable_name = program_executable().filename().string(),
            .public_key = std::move(settings.public_key),
            .http = { .https_only = true },
        },
    };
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
    platform::SystemOpener system_opener;
    platform::Opener const& opener = options.opener ? *options.opener : system_opener;
    platform::SystemClock clock;
    // Taken before anything can move the program's files: an update swaps
    // the folder while this process runs.
    platform::SystemProcessControl process(program_executable());
    remove_update_leftovers(program_folder());
    Updater updater(installed_program_updater());
    TaskPool tasks;
    CommandContext context { paths, opener, clock, tasks, options.settings_text, options.trend_config_text };
    Dispatcher dispatcher(std::move(options.commands), context, platform::post_to_main_thread);
    ShellServices services { opener, process, platform::download_folder() };
    AssetScope const scope(paths.app_data_dir().value_or(std::filesystem::path()));
    std::string const origin(page_origin());

    auto media = platform::MediaRoute::start([&](std::string_view path, std::optional<std::string_view> range) {
        return serve_asset(scope, path, range, origin);
    });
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
        .page_script = with_media_base(embedded::page_api_script, (*media)->base_url()),
        .bridge_script = std::string(embedded::bridge_world_script),
        .icon_png = embedded::window_icon_png,
        .storage_name = std::string(app_config::web_storage_name),
        .light_background = app_config::light_background,
        .dark_background = app_config::dark_background,
        .automation = options.automation,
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
            auto call = read_invoke_message(payload);
            // An upload's text is several times its bytes; it goes before the command runs.
            std::string().swap(payload);
            if (!call) {
                reply(answer_text(std::unexpected(std::move(call.error()))));
                return;
            }
            auto const& name = call->command();
            // Only the app's own page reaches commands, never a page it navigated to.
            if (!from_app_page) {
                reply(answer_text(std::unexpected(name + " not allowed")));
                return;
            }
            Caller const caller { std::string(app_config::window_label), true };
            // The updater's work blocks on the network, so it runs as a task.
            if (is_updater_operation(name) && is_operation_allowed(caller, name, call->payload())) {
                tasks.spawn([&updater, name, args = call->payload(), reply = std::move(reply)] {
                    auto answer = run_updater_operation(updater, name, args, send_to_channel);
                    platform::post_to_main_thread([answer = std::move(answer), reply] { reply(answer_text(answer)); });
                });
                return;
            }
            if (is_shell_operation(name)) {
                reply(answer_text(run_shell_operation(caller, name, call->payload(), services)));
                return;
            }
            dispatcher.invoke(std::move(*call), [reply = std::move(reply)](CommandAnswer answer) { reply(answer_text(answer)); });
        },
        .open_external = [&](std::string const& url) { (void)opener.open_url(url); },
        .ready = [&] { run_startup_hook(paths); },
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
