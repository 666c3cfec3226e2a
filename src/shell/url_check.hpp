#pragma once

#include <string>
#include <string_view>

#include "shell/desktop_tool_error.hpp"

namespace tess {

// Accepts a text that parses as an absolute http(s) URL with a host, by the
// rules of the WHATWG URL Standard, and answers it trimmed of white space
// (not normalised). Anything else is "invalid_url".
Result<std::string> ensure_http_url(std::string_view text);

}
