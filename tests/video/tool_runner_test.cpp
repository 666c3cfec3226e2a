#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

#include "platform/child_process.hpp"
#include "support/test_context.hpp"
#include "tool_fixture.hpp"
#include "video/tool_runner.hpp"

namespace tess {
namespace {

using testing::install_script_tool;
using testing::TestContext;

// A zombie left for init to reap counts as gone.
bool is_running(int pid)
{
    auto stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    auto state = stat.find(") ");
    return state != std::string::npos && stat[state + 2] != 'Z';
}

TEST(ToolRunner, AnswersOutputOrTrimmedErrorByExitStatus)
{
    struct Case {
        char const* name;
        char const* script;
        Result<std::string> want;
    };
    Case const cases[] = {
        { "exit 0, only standard error", "echo noise >&2\n", std::string() },
        { "trailing line feed kept", "printf 'a\\nb\\n'\n", std::string("a\nb\n") },
        { "invalid UTF-8 replaced", "printf 'x\\377y'\n", std::string("x\xEF\xBF\xBDy") },
        { "exit 1, silent", "exit 1\n", std::unexpected(DesktopToolError::tool_failed("")) },
        { "exit 3, error trimmed", "printf '  boom \\n' >&2\nexit 3\n",
            std::unexpected(DesktopToolError::tool_failed("boom")) },
        { "ended by a signal", "echo killed >&2\nkill -9 $$\n", std::unexpected(DesktopToolError::tool_failed("killed")) },
    };
    TestContext test;
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto tool = install_script_tool(test, "tool", row.script);
        EXPECT_EQ(run_tool(test.context(), tool, {}), row.want);
    }
}

TEST(ToolRunner, PassesEveryArgumentUnchangedWithoutAShell)
{
    TestContext test;
    auto out = test.data_dir() / "argv";
    std::filesystem::create_directories(test.data_dir());
    auto tool = install_script_tool(test, "tool", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + out.string() + "'\n");
    std::vector<std::string> arguments { "two words", "it's \"quoted\"", "$HOME", "*", "", "a;b|c`d`" };
    ASSERT_TRUE(run_tool(test.context(), tool, arguments));
    std::string expected;
    for (auto const& argument : arguments)
        expected += argument + '\0';
    EXPECT_EQ(testing::read_file(out), expected);
}

TEST(ToolRunner, MissingToolIsReportedByName)
{
    TestContext test;
    EXPECT_EQ(bundled_tool(test.context(), "yt-dlp"),
        std::unexpected(DesktopToolError::bundled_tool_missing("yt-dlp")));
    auto tool = install_script_tool(test, "ffmpeg", "exit 0\n");
    EXPECT_EQ(bundled_tool(test.context(), "ffmpeg"), tool);
}

TEST(ToolRunner, UnstartableProgramIsAnIoError)
{
    TestContext test;
    auto tool = testing::tools_dir(test) / "not-executable";
    std::ofstream(tool) << "data";
    auto result = run_tool(test.context(), tool, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "io_error:Permission denied (os error 13)");
}

// A tool past its limit must be gone with everything it started before its
// temporary file is deleted; otherwise it could write the file again (yt-dlp
// writes its cookie jar back on exit).
TEST(ToolRunner, TimeOutKillsTheProcessGroupBeforeDeletingTheTemporaryFile)
{
    TestContext test;
    std::filesystem::create_directories(test.data_dir());
    auto cookie_file = test.data_dir() / "cookies.txt";
    auto pid_file = test.data_dir() / "pids";
    std::ofstream(cookie_file) << "secret";
    // The child ignores SIGTERM and would outlast any run; a grandchild
    // rewrites the file unless it is killed first.
    auto tool = install_script_tool(test, "tool",
        "(sleep 2; echo again > '" + cookie_file.string() + "') &\n"
        "echo $! >> '" + pid_file.string() + "'\n"
        "trap '' TERM\n"
        "sleep 3600\necho again > '" + cookie_file.string() + "'\n");
    CommandContext context = test.context();
    context.tool_time_limit = std::chrono::milliseconds(300);

    auto result = run_tool_with_cleanup(context, tool, {}, cookie_file);

    EXPECT_EQ(result, std::unexpected(DesktopToolError::tool_timeout()));
    EXPECT_FALSE(std::filesystem::exists(cookie_file));
    // Killed, it runs no more code; left alive, it writes before it ends.
    auto grandchild = std::stoi(testing::read_file(pid_file));
    while (is_running(grandchild))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(cookie_file));
}

// The pipes are close-on-exec: a quick run started beside a slow one must
// not wait for the slow one's inherited pipe ends.
TEST(ToolRunner, ConcurrentRunsDoNotHoldEachOthersPipes)
{
    TestContext test;
    // The slow runs last until the quick ones have all answered; a quick run
    // that waited for a slow one's pipe would never answer.
    auto release = testing::tools_dir(test) / "release";
    auto slow = install_script_tool(test, "slow", "until [ -e '" + release.string() + "' ]; do sleep 0.05; done\n");
    auto quick = install_script_tool(test, "quick", "echo done\n");
    std::vector<std::future<Result<std::string>>> slow_runs;
    std::vector<std::future<Result<std::string>>> quick_runs;
    for (int round = 0; round < 8; ++round) {
        slow_runs.push_back(std::async(std::launch::async, [&] { return run_tool(test.context(), slow, {}); }));
        quick_runs.push_back(std::async(std::launch::async, [&] { return run_tool(test.context(), quick, {}); }));
    }
    for (auto& run : quick_runs)
        EXPECT_EQ(run.get(), std::string("done\n"));
    std::ofstream(release).put('\n');
    for (auto& run : slow_runs)
        EXPECT_EQ(run.get(), std::string());
}

TEST(ToolRunner, OutputPastTheCapEndsTheToolAndFails)
{
    // Regression: a tool's whole output was kept, however large.
    struct Case {
        char const* name;
        char const* redirect;
    };
    Case const cases[] = { { "standard output", "" }, { "standard error", " >&2" } };
    TestContext test;
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto script = "head -c " + std::to_string(platform::max_child_output_bytes + 1) + " /dev/zero" + row.redirect
            + "\n";
        auto tool = install_script_tool(test, "tool", script);
        EXPECT_EQ(run_tool(test.context(), tool, {}),
            std::unexpected(DesktopToolError::io_error("tool output is larger than 67108864 bytes")));
    }
}

}
}
