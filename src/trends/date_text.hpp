#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// Normalises a feed's date: RFC 3339, else RFC 2822, written as RFC 3339
// with the date's own offset ("+00:00" for zero) and 3, 6 or 9 fraction
// digits only when the fraction is not zero. Any other text comes back
// trimmed; none or a blank text gives none.
std::optional<std::string> parse_datetime(std::optional<std::string_view>);

}

namespace tess {

// Whole seconds since the Unix epoch as UTC RFC 3339 ("+00:00"); none
// outside the years 0 to 9999.
std::optional<std::string> rfc3339_from_unix_seconds(long long seconds);

}
