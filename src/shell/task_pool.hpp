#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tess {

// A growable pool for blocking work: a job never waits behind another job's
// blocking I/O while fewer than `max_threads` run. Idle workers exit after a
// while, so the pool costs nothing when the program is quiet.
class TaskPool {
public:
    explicit TaskPool(std::size_t max_threads = 512, std::chrono::milliseconds idle_timeout = std::chrono::seconds(20));
    ~TaskPool();

    TaskPool(TaskPool const&) = delete;
    TaskPool& operator=(TaskPool const&) = delete;

    void spawn(std::function<void()> job);

private:
    void work();

    std::size_t const m_max_threads;
    std::chrono::milliseconds const m_idle_timeout;
    std::mutex m_mutex;
    std::condition_variable m_job_ready;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_threads { 0 };
    std::size_t m_idle { 0 };
    bool m_stopping { false };
};

}
