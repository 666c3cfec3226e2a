#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// The one percent codec: every encoder of the program escapes through
// percent_encode, with its own choice of the bytes that stay.

// RFC 3986's unreserved characters: ASCII letters, digits, "-", ".", "_", "~".
bool is_unreserved(unsigned char);

// Every byte `keep` refuses becomes %XX (upper-case hex); the others stay.
std::string percent_encode(std::string_view, bool (*keep)(unsigned char));

// Percent-encodes the text so that it stays one path segment or one query
// value: everything but unreserved characters is escaped.
std::string percent_encode_component(std::string_view);

// Decodes %XX escapes; nullopt when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view);
// Decodes the well-formed %XX escapes and keeps any other "%" as it stands.
std::string percent_decode_lenient(std::string_view);

}
