#pragma once

#include <string>
#include <string_view>

namespace tess {

// The charset label a Content-Type names, lower-cased; empty when none.
std::string charset_of(std::string_view content_type);

// Decodes a body by its Content-Type's charset (UTF-8 when none or unknown)
// to valid UTF-8, each undecodable sequence replaced by U+FFFD.
std::string decode_body(std::string_view body, std::string_view content_type);

}
