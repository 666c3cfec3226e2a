#pragma once

#include <chrono>
#include <string>

namespace tess {

// Whole milliseconds since the Unix epoch in decimal; "0" before it.
std::string now_id(std::chrono::system_clock::time_point);

// UTC RFC 3339 with 0, 3, 6 or 9 fraction digits (the fewest that are exact)
// and the offset written "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point);

}
