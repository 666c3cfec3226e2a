#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process_control.hpp"
#include "platform/single_instance.hpp"
#include "support/test_context.hpp"

namespace tess {
namespace {

using namespace std::chrono_literals;

auto claim(std::filesystem::path const& folder, std::chrono::milliseconds wait = {})
{
    auto instance = platform::SingleInstance::claim(folder, [](std::string const&) { }, wait);
    EXPECT_TRUE(instance) << instance.error().text();
    return instance ? std::move(*instance) : nullptr;
}

TEST(SingleInstance, FailedRestartKeepsTheFolderLocked)
{
    testing::TempDir folder;
    auto running = claim(folder.path());
    ASSERT_NE(running, nullptr);
    platform::SystemProcessControl process(folder.path() / "no-such-program");
    EXPECT_FALSE(process.restart());
    // This program runs on, so another start must still find the folder taken.
    EXPECT_EQ(claim(folder.path()), nullptr);
}

TEST(SingleInstance, RestartedProgramWaitsForTheOneItReplaces)
{
    testing::TempDir folder;
    auto running = claim(folder.path());
    ASSERT_NE(running, nullptr);
    std::thread ending([&running] {
        std::this_thread::sleep_for(300ms);
        running.reset();
    });
    auto restarted = claim(folder.path(), 10s);
    ending.join();
    EXPECT_NE(restarted, nullptr);
}

}
}
