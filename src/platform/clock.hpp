/*
 * Puts wall-clock time behind an interface, so that code given a Clock can run on system time or
 * on one chosen instant.
 */
#pragma once

#include <chrono>

namespace tess::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// Time does not advance here: two stamps taken from it are equal.
class FixedClock final : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point at)
        : m_at(at)
    {
    }
    std::chrono::system_clock::time_point now() const override { return m_at; }

private:
    std::chrono::system_clock::time_point m_at;
};

}
