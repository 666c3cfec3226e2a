#include "shell/task_pool.hpp"

#include <thread>

namespace tess {

TaskPool::TaskPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : m_max_threads(max_threads)
    , m_idle_timeout(idle_timeout)
{
}

TaskPool::~TaskPool()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_job_ready.notify_all();
    m_changed.wait(lock, [&] { return m_threads == 0; });
}

void TaskPool::spawn(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (m_idle > m_jobs.size() - 1) {
        m_job_ready.notify_one();
        return;
    }
    if (m_threads < m_max_threads) {
        ++m_threads;
        std::thread([this] { work(); }).detach();
    }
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
