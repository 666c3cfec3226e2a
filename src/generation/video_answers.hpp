#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// Readers of the gateway's video answers, whose shape differs by model: the
// video URL, the task id and the task's status word, wherever they sit.

std::optional<std::string> video_url_from_response(nlohmann::json const& value);
std::optional<std::string> video_url_from_text(std::string_view text);
bool is_video_like_url(std::string_view text);
// White space, then quotes, closing brackets and commas (full-width ones
// included) removed at both ends.
std::string_view trim_video_url_punctuation(std::string_view text);
// An empty task id counts as none: it would address the task collection.
std::optional<std::string> video_task_id_from_response(nlohmann::json const& value);
// Lower-cased; "queued" when the answer has none.
std::string video_status_from_response(nlohmann::json const& value);

}
