#include "shell/shell_operations.hpp"

#include "shell/app_config.hpp"

namespace tess {

namespace {

CommandAnswer refused(std::string_view operation, std::string_view why)
{
    return std::unexpected(std::string(operation) + " " + std::string(why));
}

CommandAnswer open_url(nlohmann::json const& args, ShellServices const& services)
{
    auto opened = services.opener.open_url(args["url"].get<std::string>());
    if (!opened)
        return std::unexpected(opened.error().text());
    return nullptr;
}

// Whether the path names a file directly inside the download folder, where
// the page's saves go; links are followed first.
bool is_saved_file(std::filesystem::path const& path, std::filesystem::path const& downloads)
{
    std::error_code error;
    auto const file = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return false;
    auto const folder = std::filesystem::canonical(downloads, error);
    return !error && file.parent_path() == folder;
}

// A saved file is shown in its folder, opened in the file manager; nothing
// outside the download folder is opened this way.
CommandAnswer reveal_item(nlohmann::json const& args, ShellServices const& services)
{
    if (!args.is_object() || !args.contains("path") || !args["path"].is_string())
        return std::unexpected(std::string("plugin:opener|reveal_item_in_dir needs a path"));
    std::filesystem::path const path(args["path"].get<std::string>());
    if (!is_saved_file(path, services.downloads))
        return refused("plugin:opener|reveal_item_in_dir", "shows only files in the download folder");
    auto opened = services.opener.open_path(std::filesystem::canonical(path).parent_path());
    if (!opened)
        return std::unexpected(opened.error().text());
    return nullptr;
}

int exit_status(nlohmann::json const& args)
{
    if (args.is_object() && args.contains("code") && args["code"].is_number_integer())
        return args["code"].get<int>();
    return 0;
}

CommandAnswer restart_process(ShellServices const& services)
{
    auto restarted = services.process.restart();
    if (!restarted)
        return std::unexpected(restarted.error().text());
    return nullptr;
}

}

bool is_shell_operation(std::string_view name)
{
    return name.starts_with("plugin:");
}

CommandAnswer run_shell_operation(Caller const& caller, std::string_view operation, nlohmann::json const& args,
    ShellServices const& services)
{
    if (!is_operation_allowed(caller, operation, args))
        return refused(operation, "not allowed");
    if (operation == "plugin:app|version")
        return std::string(app_config::version);
    if (operation == "plugin:app|name")
        return std::string(app_config::product_name);
    if (operation == "plugin:opener|open_url")
        return open_url(args, services);
    if (operation == "plugin:opener|reveal_item_in_dir")
        return reveal_item(args, services);
    if (operation == "plugin:process|exit")
        services.process.exit(exit_status(args));
    if (operation == "plugin:process|restart")
        return restart_process(services);
    return refused(operation, "not supported on this platform");
}

}
