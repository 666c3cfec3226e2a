#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// The path of an absolute URL (any scheme), still percent-encoded; none when
// the text is no absolute URL.
std::optional<std::string> absolute_url_path(std::string_view text);

}
