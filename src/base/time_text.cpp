/*
 * Turns clock readings into text, either as a decimal millisecond count or as an RFC 3339 date.
 * For the date, an instant is split into calendar fields first and those fields are then printed.
 */
#include "base/time_text.hpp"

#include <cstdio>

namespace tess {

std::string now_id(std::chrono::system_clock::time_point at)
{
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return std::to_string(milliseconds < 0 ? 0 : milliseconds);
}

DateTimeFields utc_fields(std::chrono::sys_seconds at, std::chrono::nanoseconds fraction)
{
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970: one second
    // before the epoch gives 1969-12-31 and 23:59:59.
    auto day = floor<days>(at);
    year_month_day date { day };
    hh_mm_ss time { at - day };
    return {
        static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()),
        static_cast<unsigned>(time.hours().count()),
        static_cast<unsigned>(time.minutes().count()),
        static_cast<unsigned>(time.seconds().count()),
        static_cast<long>(fraction.count()),
        0,
    };
}

std::string rfc3339_text(DateTimeFields const& value)
{
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", value.year, value.month,
        value.day, value.hour, value.minute, value.second);
    std::string text(buffer, static_cast<std::size_t>(length));
    if (value.nanosecond != 0) {
        // Only whole groups of three zeros are dropped, so the value stays exact: 120'000'000
        // gives ".120", 5'000 gives ".000005" and 1'500 gives ".000001500".
        if (value.nanosecond % 1'000'000 == 0)
            std::snprintf(buffer, sizeof buffer, ".%03ld", value.nanosecond / 1'000'000);
        else if (value.nanosecond % 1'000 == 0)
            std::snprintf(buffer, sizeof buffer, ".%06ld", value.nanosecond / 1'000);
        else
            std::snprintf(buffer, sizeof buffer, ".%09ld", value.nanosecond);
        text += buffer;
    }
    int offset = value.offset_minutes;
    char sign = offset < 0 ? '-' : '+';
    // The sign is taken out before dividing, so -90 prints "-01:30" and not a minus in both parts.
    offset = offset < 0 ? -offset : offset;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, offset / 60, offset % 60);
    return text + buffer;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    auto whole = floor<seconds>(at);
    return rfc3339_text(utc_fields(whole, duration_cast<nanoseconds>(at - whole)));
}

}
