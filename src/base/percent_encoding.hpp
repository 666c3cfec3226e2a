#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// Decodes %XX escapes; nullopt when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view);
// Decodes the well-formed %XX escapes and keeps any other "%" as it stands.
std::string percent_decode_lenient(std::string_view);

}
