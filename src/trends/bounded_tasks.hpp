#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "shell/task_pool.hpp"

namespace tess {

// Runs `job(0) … job(count - 1)` as tasks on the pool, at most `permits` at
// once, and answers their results in start order whatever order they end
// in. The bound comes from a semaphore, not from the pool's size. A job that
// throws ends abnormally, and one the pool could not start fails: its entry
// holds the description of that end.
template<typename T>
std::vector<std::expected<T, std::string>> run_bounded(
    TaskPool& pool, std::size_t count, std::ptrdiff_t permits, std::function<T(std::size_t)> const& job)
{
    std::counting_semaphore<> semaphore(permits);
    std::vector<std::future<T>> futures;
    futures.reserve(count);
    // Every job that started is waited for below, so none outlives the
    // semaphore and job it points at.
    std::vector<std::optional<std::string>> not_started(count);
    for (std::size_t index = 0; index < count; ++index) {
        auto promise = std::make_shared<std::promise<T>>();
        futures.push_back(promise->get_future());
        auto started = pool.spawn([&semaphore, &job, index, promise] {
            semaphore.acquire();
            std::optional<T> value;
            std::exception_ptr failure;
            try {
                value.emplace(job(index));
            } catch (...) {
                failure = std::current_exception();
            }
            // Released before the result is handed over: once the last result
            // is in, the caller's semaphore and job are gone.
            semaphore.release();
            if (failure)
                promise->set_exception(failure);
            else
                promise->set_value(std::move(*value));
        });
        if (!started)
            not_started[index] = "task not started: " + started.error().text();
    }
    std::vector<std::expected<T, std::string>> results;
    results.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        if (not_started[index]) {
            results.emplace_back(std::unexpected(std::move(*not_started[index])));
            continue;
        }
        try {
            results.emplace_back(futures[index].get());
        } catch (std::exception const& error) {
            results.emplace_back(std::unexpected(std::string("task ended abnormally: ") + error.what()));
        } catch (...) {
            results.emplace_back(std::unexpected(std::string("task ended abnormally")));
        }
    }
    return results;
}

}
