#pragma once

#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"

namespace tess {

// Accepts a text that parses as an absolute http(s) URL with a host, by the
// rules of the WHATWG URL Standard, and answers it trimmed of white space
// (not normalised). Anything else is "invalid_url".
Result<std::string> ensure_http_url(std::string_view text);

// What a URL parser reads of a text: C0 controls and spaces off both ends,
// tabs and line breaks removed everywhere.
std::string clean_url_input(std::string_view text);

}
