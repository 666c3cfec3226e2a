#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/desktop_tool_error.hpp"

namespace tess {

// Runs `work` on a new detached thread, or throws std::system_error as
// std::thread does when the system has no thread to give.
using ThreadStarter = std::function<void(std::function<void()> work)>;
void start_detached_thread(std::function<void()> work);

// A growable pool for blocking work: a job never waits behind another job's
// blocking I/O while fewer than `max_threads` run. Idle workers exit after a
// while, so the pool costs nothing when the program is quiet.
class TaskPool {
public:
    explicit TaskPool(std::size_t max_threads = 512, std::chrono::milliseconds idle_timeout = std::chrono::seconds(20),
        ThreadStarter start_thread = start_detached_thread);
    ~TaskPool();

    TaskPool(TaskPool const&) = delete;
    TaskPool& operator=(TaskPool const&) = delete;

    // Fails, and the job is dropped unrun, when it needs a thread of its own
    // and none can start.
    Result<void> spawn(std::function<void()> job);

private:
    void work();

    std::size_t const m_max_threads;
    std::chrono::milliseconds const m_idle_timeout;
    ThreadStarter const m_start_thread;
    std::mutex m_mutex;
    std::condition_variable m_job_ready;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_threads { 0 };
    std::size_t m_idle { 0 };
    bool m_stopping { false };
};

}
