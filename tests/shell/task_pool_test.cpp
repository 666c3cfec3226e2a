#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <system_error>

#include "shell/task_pool.hpp"

namespace tess {
namespace {

using namespace std::chrono_literals;

// A pool that could not start a thread kept the job queued for no thread
// and counted that thread, so its destructor waited for ever.
TEST(TaskPool, AJobWithoutAThreadFailsUnrunAndThePoolStillEnds)
{
    bool refuse = true;
    auto start_thread = [&](std::function<void()> work) {
        if (refuse)
            throw std::system_error(EAGAIN, std::generic_category());
        start_detached_thread(std::move(work));
    };
    bool refused_job_ran = false;
    {
        TaskPool pool(512, 20s, start_thread);
        auto refused = pool.spawn([&] { refused_job_ran = true; });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "io_error:Resource temporarily unavailable (os error 11)");

        // Threads to be had again: the next job gets one and runs.
        refuse = false;
        std::promise<void> ran;
        ASSERT_TRUE(pool.spawn([&] { ran.set_value(); }));
        ran.get_future().get();
    }
    EXPECT_FALSE(refused_job_ran);
}

}
}
