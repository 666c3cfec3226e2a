#pragma once

#include <optional>
#include <string_view>

namespace tess {

// The MIME type of a file, from its extension and, where that says nothing,
// from its first bytes.
std::string_view mime_type(std::string_view file_name, std::string_view leading_bytes);

// The usual extension (without its ".") of a MIME type, if it is known.
std::optional<std::string_view> extension_for_type(std::string_view mime_type);

}
