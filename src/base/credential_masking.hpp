#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// The credential never reaches the log or an error text, also where a
// gateway answer echoes it (see decisions.md: credential-stays-home). Every
// occurrence becomes "[redacted]": as it stands and as JSON text spells it,
// with any of its characters escaped ("\/", "\u002f").
std::string without_credential(std::string_view text, std::string_view access_key);
// The most bytes one spelling of the credential takes ("\u00XX" for each
// byte), so that a head of text this much longer holds every occurrence that
// starts within it.
constexpr std::size_t longest_spelling(std::string_view access_key) { return 6 * access_key.size(); }
// The same for every text of an answer the page receives, object keys
// included; its URLs stay whole, since the page loads them.
void without_credential(nlohmann::json& value, std::string_view access_key);

// The first `count` characters of the text, cut at a character boundary.
std::string preview(std::string_view text, std::size_t count);
// The preview with the credential masked first, so that a cut never leaves
// part of it; only the head of the text is copied.
std::string masked_preview(std::string_view text, std::string_view access_key, std::size_t count);

}
