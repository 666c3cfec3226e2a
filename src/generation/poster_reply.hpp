#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// Readers of the gateway's answers to the poster planning; none fails.

// The text of a chat answer: the value itself, the first choice's message
// content or text, a "content" text, else the compact JSON of the value.
std::string json_text(nlohmann::json const& value);
// The JSON plan in a model's text, code fences and surrounding prose allowed.
std::optional<nlohmann::json> extract_json_object(std::string_view text);
// The poster of an image answer: its URL, or base64 as a data URL.
std::optional<std::string> image_url_from_response(nlohmann::json const& value);

}
