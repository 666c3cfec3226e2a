#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// The text after the last "." of the last path component (a trailing "/"
// ignored); none when that component has no ".", is "..", or its only "."
// leads it (".png"). "name." has the empty extension.
std::optional<std::string_view> path_extension(std::string_view path);

// The extension under which a file whose type comes from outside is stored:
// one of the known media extensions, lower-cased, or "bin".
std::string safe_extension(std::string_view name_or_path);

// The MIME type by extension; "application/octet-stream" when unknown.
std::string mime_type_for_path(std::string_view path);

}
