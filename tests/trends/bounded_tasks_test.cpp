#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "trends/bounded_tasks.hpp"

namespace tess {
namespace {

using namespace std::chrono_literals;

// A pool that could not start a thread made run_bounded throw while a job
// was still queued pointing at its frame and another ran against its
// semaphore; the pool, counting a thread that never started, never ended.
TEST(RunBounded, AJobWithoutAThreadFailsAndNoJobOutlivesTheCall)
{
    std::mutex mutex;
    std::condition_variable changed;
    int threads_left = 1;
    bool refused = false;
    auto start_thread = [&](std::function<void()> work) {
        std::lock_guard lock(mutex);
        if (threads_left == 0) {
            refused = true;
            changed.notify_all();
            throw std::system_error(EAGAIN, std::generic_category());
        }
        --threads_left;
        start_detached_thread(std::move(work));
    };
    std::vector<std::expected<std::size_t, std::string>> results;
    {
        TaskPool pool(512, 20s, start_thread);
        // The first job holds its thread until a start is refused, so the
        // second job finds no thread.
        results = run_bounded<std::size_t>(pool, 4, 2, [&](std::size_t index) {
            if (index == 0) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return refused; });
            }
            return index;
        });
    }
    std::expected<std::size_t, std::string> const not_started
        = std::unexpected("task not started: io_error:Resource temporarily unavailable (os error 11)");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], 0u);
    EXPECT_EQ(results[1], not_started);
    // The later jobs go to the one thread once it is idle, or find none.
    for (std::size_t index = 2; index < results.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(results[index] == index || results[index] == not_started);
    }
}

}
}
