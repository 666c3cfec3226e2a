#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <glib.h>

#include "platform/webview.hpp"

namespace tess {
namespace {

// WebKit and its script engine may be touched only from the thread of the
// window's loop; a worker's answer that ran on the worker itself corrupts the
// engine's string tables. GLib's invoke runs a job in place when the calling
// thread can take the loop's context, which it can whenever the loop is
// between two iterations, so this test takes it while the loop is idle.
TEST(MainThread, JobFromAWorkerRunsOnTheLoopsThread)
{
    std::atomic<std::thread::id> ran_on {};
    std::thread worker([&ran_on] { platform::post_to_main_thread([&ran_on] { ran_on = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(ran_on.load(), std::thread::id {}) << "the job ran on the worker";
    while (ran_on.load() == std::thread::id {})
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran_on.load(), std::this_thread::get_id());
}

}
}
