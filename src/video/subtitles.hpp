#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http_client.hpp"

namespace tess {

// One subtitle cue; times in seconds, kept as 32-bit floats.
struct SubtitleLine {
    float start { 0 };
    float end { 0 };
    std::string text;
    bool operator==(SubtitleLine const&) const = default;
};

// {"start", "end", "text"}, the floats written as their shortest decimal.
nlohmann::ordered_json subtitle_line_json(SubtitleLine const&);

// The lines yt-dlp's JSON carries itself, else those of its best track
// (fetched with `client`). Never fails: what cannot be read gives no lines.
std::vector<SubtitleLine> fetch_subtitle_lines(nlohmann::json const& info, platform::HttpClient const& client);

std::vector<SubtitleLine> subtitle_lines_from_map(nlohmann::json const& info);
std::optional<std::string> subtitle_track_url(nlohmann::json const& info);
std::vector<SubtitleLine> subtitle_lines_from_json_document(nlohmann::json const& document);
// SRT and WebVTT.
std::vector<SubtitleLine> subtitle_lines_from_timed_text(std::string_view text);
float parse_subtitle_time(std::string_view text);
std::string clean_subtitle_text(std::string_view text);

}
