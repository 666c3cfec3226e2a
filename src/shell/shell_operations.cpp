/*
 * Runs the shell operations the page asks for by name. The permission check comes first, and the
 * handlers rely on it for the form of their arguments. Failures come back as text.
 */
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
    // Reads "url" without a test, because is_operation_allowed has already refused arguments where
    // it is absent or not a string.
    auto opened = services.opener.open_url(args["url"].get<std::string>());
    if (!opened)
        return std::unexpected(opened.error().text());
    return nullptr;
}

int exit_status(nlohmann::json const& args)
{
    // A missing or non-integer code, such as "1" or 1.5, counts as status 0.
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
    if (operation == "plugin:process|exit")
        services.process.exit(exit_status(args));
    if (operation == "plugin:process|restart")
        return restart_process(services);
    // Reached by names that are granted but have no branch above, such as "plugin:tray|new"; an
    // unlisted name has already left with "not allowed".
    return refused(operation, "not supported on this platform");
}

}
