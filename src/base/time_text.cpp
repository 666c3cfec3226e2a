#include "base/time_text.hpp"

#include <cstdio>
#include <ctime>

namespace tess {

std::string now_id(std::chrono::system_clock::time_point at)
{
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return std::to_string(milliseconds < 0 ? 0 : milliseconds);
}

std::string rfc3339_utc(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    auto nanoseconds = duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    auto seconds = nanoseconds / 1'000'000'000;
    auto fraction = nanoseconds % 1'000'000'000;
    if (fraction < 0) {
        fraction += 1'000'000'000;
        seconds -= 1;
    }
    std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm utc {};
    gmtime_r(&whole, &utc);
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900,
        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string text(buffer, static_cast<std::size_t>(length));
    if (fraction != 0) {
        if (fraction % 1'000'000 == 0)
            std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(fraction / 1'000'000));
        else if (fraction % 1'000 == 0)
            std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(fraction / 1'000));
        else
            std::snprintf(buffer, sizeof buffer, ".%09lld", static_cast<long long>(fraction));
        text += buffer;
    }
    return text + "+00:00";
}

}
