#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "shell/startup.hpp"
#include "support/test_context.hpp"

namespace tess {



TEST(Startup, ExitsWith101OnEachStartFailure)
{
    bool shell_ran = false;
    auto ok_context = [] { return build_generated_context({}); };
    auto run_shell = [&](GeneratedContext const&) -> std::expected<void, std::string> {
        shell_ran = true;
        return {};
    };
    struct Case {
        std::string_view name;
        StartupSteps steps;
        std::string_view report;
        bool shell_runs;
    };
    Case const cases[] = {
        { "context thread cannot start",
            { ok_context, run_shell, std::size_t(1) << 60 },
            "fatal error in thread 'main': unable to create thread with 8MiB stack: ", false },
        { "context fails to build",
            { [] { return std::expected<GeneratedContext, std::string>(std::unexpected("bad window label")); }, run_shell },
            "fatal error in thread 'app-context': bad window label\n"
            "the generated application context failed during its creation\n",
            false },
        { "shell fails to run",
            { ok_context, [](GeneratedContext const&) -> std::expected<void, std::string> { return std::unexpected("Display(\"no display\")"); } },
            "error while running Tessellarium desktop: Display(\"no display\")\n", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        shell_ran = false;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_startup(c.steps), 101);
        auto report = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
        EXPECT_EQ(shell_ran, c.shell_runs);
    }
}

TEST(Startup, BuildsTheContextOnItsOwnThreadThenRunsTheShell)
{
    std::thread::id built_on;
    bool ran = false;
    StartupSteps steps {
        [&] {
            built_on = std::this_thread::get_id();
            return build_generated_context({});
        },
        [&](GeneratedContext const&) -> std::expected<void, std::string> {
            ran = true;
            return {};
        },
    };
    EXPECT_EQ(run_startup(steps), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(built_on != std::this_thread::get_id());
}

TEST(Startup, HookMakesTheDataDirectoryOwnerOnly)
{
    // Regression: a data directory that already existed kept its mode 0755.
    struct Case {
        std::string_view name;
        std::optional<std::filesystem::perms> existing;
    };
    Case const cases[] = {
        { "existing, open to all", std::filesystem::perms::all },
        { "existing, readable by others", std::filesystem::perms(0755) },
        { "missing", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir root;
        auto current = root.path() / "app.tessellarium.desktop";
        if (c.existing) {
            std::filesystem::create_directories(current);
            std::filesystem::permissions(current, *c.existing);
        }
        platform::FixedPathResolver paths { current, root.path() };
        ::testing::internal::CaptureStderr();
        run_startup_hook(paths);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        struct stat info;
        ASSERT_EQ(::stat(current.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST(Startup, HookReportsAMigrationFailureInOneLine)
{
    testing::TempDir root;
    auto current = root.path() / "app.tessellarium.desktop";
    auto legacy = root.path() / platform::legacy_application_identifier;
    std::filesystem::create_directories(legacy / "uploads" / "sub");
    std::filesystem::create_directories(current / "uploads");
    std::ofstream(current / "uploads" / "sub") << "blocks the folder";
    platform::FixedPathResolver paths { current, root.path() };
    ::testing::internal::CaptureStderr();
    run_startup_hook(paths);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
        "Tessellarium legacy app data migration failed: io_error:File exists (os error 17)\n");
}

}
