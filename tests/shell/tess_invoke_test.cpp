#include <gtest/gtest.h>

#include "support/run_command.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

// Runs the command-line tool; arguments are passed single-quoted.
testing::CommandOutput run_tess_invoke(std::filesystem::path const& data_dir, std::string const& arguments)
{
    return testing::run_command(std::string(TESS_INVOKE_PATH) + " --data-dir '" + data_dir.string() + "' " + arguments + " 2>/dev/null");
}

}

TEST(TessInvoke, AnswersAndRejectsLikeThePageSeesIt)
{
    testing::TempDir dir;
    auto unknown = run_tess_invoke(dir.path(), "NOPE '{}'");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output, "\"Command NOPE not found\"\n");

    auto device = run_tess_invoke(dir.path(), "get_device_id '{}'");
    EXPECT_EQ(device.status, 0);
    EXPECT_TRUE(device.output.starts_with("\"ts-desktop-")) << device.output;
    EXPECT_EQ(device.output.size(), 27u + 3u);
    EXPECT_EQ("\"" + testing::read_file(dir.path() / "device-id.txt") + "\"\n", device.output);

    testing::TempDir other;
    EXPECT_EQ(run_tess_invoke(other.path(), R"(get_device_id '{"preferred":"  abc  "}')").output, "\"abc\"\n");

    auto log = run_tess_invoke(dir.path(), "open_debug_log");
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log.output, "true\n");
}

}
