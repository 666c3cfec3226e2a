#include <gtest/gtest.h>

#include "shell/shell_operations.hpp"

namespace tess {

namespace {

class RecordingProcess final : public platform::ProcessControl {
public:
    [[noreturn]] void exit(int status) const override { throw status; }
    Result<void> restart() const override
    {
        ++restarts;
        return {};
    }
    mutable int restarts { 0 };
};

Caller const main_window { "main", true };

}

TEST(Permissions, GrantsTheCapabilityOnlyToTheMainWindowsOwnPage)
{
    struct Case {
        std::string_view name;
        Caller caller;
        std::string_view operation;
        nlohmann::json args;
        bool allowed;
    };
    Case const cases[] = {
        { "version", main_window, "plugin:app|version", {}, true },
        { "process exit", main_window, "plugin:process|exit", { { "code", 0 } }, true },
        { "process restart", main_window, "plugin:process|restart", {}, true },
        { "updater check", main_window, "plugin:updater|check", {}, true },
        { "updater download and install", main_window, "plugin:updater|download_and_install", {}, true },
        { "window query", main_window, "plugin:window|inner_size", {}, true },
        { "open https", main_window, "plugin:opener|open_url", { { "url", "https://example.com/a" } }, true },
        { "open http", main_window, "plugin:opener|open_url", { { "url", "http://example.com" } }, true },
        { "open mailto", main_window, "plugin:opener|open_url", { { "url", "mailto:a@b.c" } }, true },
        { "open tel", main_window, "plugin:opener|open_url", { { "url", "tel:+100" } }, true },
        { "open file url", main_window, "plugin:opener|open_url", { { "url", "file:///etc/passwd" } }, false },
        { "open javascript url", main_window, "plugin:opener|open_url", { { "url", "javascript:alert(1)" } }, false },
        { "open url without url", main_window, "plugin:opener|open_url", {}, false },
        { "open url with a number", main_window, "plugin:opener|open_url", { { "url", 5 } }, false },
        { "open path", main_window, "plugin:opener|open_path", { { "path", "/etc" } }, false },
        { "window setter title", main_window, "plugin:window|set_title", { { "value", "x" } }, false },
        { "window setter size", main_window, "plugin:window|set_size", {}, false },
        { "create window", main_window, "plugin:window|create", {}, false },
        { "webview setter", main_window, "plugin:webview|set_webview_size", {}, false },
        { "unknown group", main_window, "plugin:shell|execute", {}, false },
        { "name in capitals", main_window, "plugin:app|VERSION", {}, false },
        { "other window", { "settings", true }, "plugin:app|version", {}, false },
        { "remote page", { "main", false }, "plugin:app|version", {}, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_operation_allowed(c.caller, c.operation, c.args), c.allowed);
    }
}

TEST(ShellOperations, RunsGrantedOperationsAndRefusesTheRest)
{
    platform::RecordingOpener opener;
    RecordingProcess process;
    ShellServices services { opener, process };

    EXPECT_EQ(run_shell_operation(main_window, "plugin:app|version", {}, services), nlohmann::json("0.1.1"));
    EXPECT_EQ(run_shell_operation(main_window, "plugin:opener|open_url", { { "url", "https://a.example/" } }, services),
        nlohmann::json(nullptr));
    EXPECT_EQ(run_shell_operation(main_window, "plugin:opener|open_url", { { "url", "file:///etc" } }, services),
        std::unexpected(std::string("plugin:opener|open_url not allowed")));
    EXPECT_EQ(opener.opened(), std::vector<std::string> { "https://a.example/" });

    EXPECT_EQ(run_shell_operation(main_window, "plugin:window|set_title", {}, services),
        std::unexpected(std::string("plugin:window|set_title not allowed")));
    EXPECT_EQ(run_shell_operation(main_window, "plugin:menu|new", {}, services),
        std::unexpected(std::string("plugin:menu|new not supported on this platform")));

    EXPECT_EQ(run_shell_operation(main_window, "plugin:process|restart", {}, services), nlohmann::json(nullptr));
    EXPECT_EQ(process.restarts, 1);
    try {
        (void)run_shell_operation(main_window, "plugin:process|exit", { { "code", 3 } }, services);
        ADD_FAILURE() << "exit returned";
    } catch (int status) {
        EXPECT_EQ(status, 3);
    }
    EXPECT_FALSE(is_shell_operation("get_device_id"));
    EXPECT_TRUE(is_shell_operation("plugin:app|version"));
}

}
