#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tess {

using EnvMap = std::unordered_map<std::string, std::string>;

// Parses settings text: "key=value" lines, "#" comments, quotes stripped
// from values, the last line of a key winning.
EnvMap parse_env_text(std::string_view text);

// The value trimmed, or `fallback` when the key is absent or blank.
std::string env_value(EnvMap const&, std::string_view key, std::string_view fallback);
// "1", "true", "yes", "on" / "0", "false", "no", "off" in any ASCII case;
// anything else gives `fallback`.
bool env_bool(EnvMap const&, std::string_view key, bool fallback);
// The same words, or nothing when the value is none of them.
std::optional<bool> env_bool_word(EnvMap const&, std::string_view key);
// The raw stored value, or the empty text.
std::string env_raw(EnvMap const&, std::string_view key);

}
