#pragma once

#include <expected>
#include <utility>

namespace tess::detail {

template<typename T, typename E>
T take_value(std::expected<T, E>&& result)
{
    return std::move(result).value();
}

template<typename E>
void take_value(std::expected<void, E>&&)
{
}

}

// Unwraps a std::expected: yields its value, or returns its error from the
// enclosing function. Bind the result to a local; do not nest TRY.
#define TRY(...)                                                   \
    __extension__({                                                \
        auto&& try_result_ = (__VA_ARGS__);                        \
        if (!try_result_) [[unlikely]]                             \
            return std::unexpected(std::move(try_result_).error()); \
        ::tess::detail::take_value(std::move(try_result_));        \
    })
