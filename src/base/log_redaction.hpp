#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"

namespace tess {

// The one redaction of a text that leaves a command for the event log or an
// error text (see decisions.md: redacted-logs, credential-stays-home): the
// credential becomes "[redacted]", every URL loses its query and fragment (a
// signed URL's signature lives there) and the values of a "headers" object
// become "***". A JSON text that redaction changes is written again; any
// other text keeps its form. An empty credential masks nothing.
std::string redact_secrets(std::string_view text, std::string_view access_key);
// The same for every text of a JSON value, its object keys included.
void redact_secrets(nlohmann::json& value, std::string_view access_key);
// The error with its text redacted; its kind stays.
DesktopToolError redact_secrets(DesktopToolError const& error, std::string_view access_key);

// The URL without its query and fragment, marked as redacted.
std::string redact_url(std::string_view url);

}
