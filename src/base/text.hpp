#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tess {

// Trims characters with the Unicode White_Space property from both ends of
// UTF-8 text.
std::string_view trim_white_space(std::string_view);
std::string_view trim_start_white_space(std::string_view);
std::string_view trim_end_white_space(std::string_view);
// The text with every trailing "/" removed.
std::string_view without_trailing_slashes(std::string_view);

bool is_valid_utf8(std::string_view);
// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(std::string_view);

std::string ascii_lower(std::string_view);

// Every occurrence of `from` replaced by `to`, found in one pass from left to
// right, so a `to` that holds `from` is not searched again. An empty `from`
// leaves the text as it is.
std::string replace_every(std::string_view text, std::string_view from, std::string_view to);

// Counts and cuts by Unicode code points (of valid UTF-8).
std::size_t code_point_count(std::string_view);
std::string_view take_code_points(std::string_view, std::size_t count);

// Compact JSON with non-ASCII text written as UTF-8 and invalid UTF-8
// replaced, never thrown on. Values made by json_text_value are written as
// their text.
std::string dump_json(nlohmann::json const&);
// Appends what dump_json gives.
void append_json(nlohmann::json const&, std::string& out);

// A value already written as valid JSON text, which dump_json writes as it
// stands. It lets an answer keep a declared key order (nlohmann's objects
// sort their keys) and pass stored JSON on without parsing it into values.
// The caller guarantees the text is valid JSON in valid UTF-8.
nlohmann::json json_text_value(std::string_view text);
// The same, taking over bytes already written.
nlohmann::json json_text_value(std::vector<std::uint8_t>&& text);
bool is_json_text_value(nlohmann::json const&);
// A record built in its declared key order, as a value dump_json writes in
// that order.
nlohmann::json ordered_value(nlohmann::ordered_json const&);

}
