#pragma once

#include <chrono>
#include <string>

namespace tess {

// Whole milliseconds since the Unix epoch in decimal; "0" before it.
std::string now_id(std::chrono::system_clock::time_point);

// A date and time of day as fields, with the offset from UTC they are
// stated in. The fields are written as they are: a leap second stays ":60".
struct DateTimeFields {
    int year { 0 };
    unsigned month { 0 };
    unsigned day { 0 };
    unsigned hour { 0 };
    unsigned minute { 0 };
    unsigned second { 0 };
    long nanosecond { 0 };
    int offset_minutes { 0 };
};

// The fields of an instant in UTC.
DateTimeFields utc_fields(std::chrono::sys_seconds, std::chrono::nanoseconds fraction = {});

// RFC 3339 with 0, 3, 6 or 9 fraction digits (the fewest that are exact) and
// the offset written "+hh:mm" or "-hh:mm" ("+00:00" for UTC).
std::string rfc3339_text(DateTimeFields const&);

// The instant as RFC 3339 in UTC.
std::string rfc3339_utc(std::chrono::system_clock::time_point);

}
