#include "shell/task_pool.hpp"

#include <system_error>
#include <thread>

namespace tess {

void start_detached_thread(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

TaskPool::TaskPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout, ThreadStarter start_thread)
    : m_max_threads(max_threads)
    , m_idle_timeout(idle_timeout)
    , m_start_thread(std::move(start_thread))
{
}

TaskPool::~TaskPool()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_job_ready.notify_all();
    m_changed.wait(lock, [&] { return m_threads == 0; });
}

Result<void> TaskPool::spawn(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    if (m_idle > m_jobs.size() || m_threads >= m_max_threads) {
        m_jobs.push_back(std::move(job));
        m_job_ready.notify_one();
        return {};
    }
    // The job is queued and the thread counted only once the thread runs:
    // a job queued for a thread that never started would wait for ever, and
    // so would the destructor for its count.
    try {
        m_start_thread([this] { work(); });
    } catch (std::system_error const& error) {
        return std::unexpected(DesktopToolError::io_error_from_errno(error.code().value()));
    }
    ++m_threads;
    m_jobs.push_back(std::move(job));
    return {};
}

void TaskPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        ++m_idle;
        bool woke = m_job_ready.wait_for(lock, m_idle_timeout, [&] { return !m_jobs.empty() || m_stopping; });
        --m_idle;
        if (!woke || m_jobs.empty())
            break;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
    --m_threads;
    m_changed.notify_all();
}

}
