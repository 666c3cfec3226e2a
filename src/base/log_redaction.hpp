#pragma once

#include <string>
#include <string_view>

namespace tess {

// What a gateway answer may show in the event log (see
// decisions.md: redacted-logs). Every URL
// loses its query and fragment (a signed upload URL's signature lives
// there) and the values of a "headers" object become "***". A JSON body is
// written again after redaction; any other text keeps its form.
std::string redact_for_log(std::string_view body);

// The URL without its query and fragment, marked as redacted.
std::string redact_url(std::string_view url);

}
