#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "support/test_context.hpp"

namespace tess {

namespace {

struct Run {
    int status;
    std::string output;
};

// Runs the command-line tool; arguments are passed single-quoted.
Run run_tess_invoke(std::filesystem::path const& data_dir, std::string const& arguments)
{
    auto command = std::string(TESS_INVOKE_PATH) + " --data-dir '" + data_dir.string() + "' " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, read);
    int status = ::pclose(pipe);
    return { WEXITSTATUS(status), output };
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
