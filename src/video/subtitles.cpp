/*
 * Finds subtitle lines for a video in the JSON that describes it, or downloads them.
 * fetch_subtitle_lines first looks for cues inside the JSON; failing that, it ranks the listed
 * tracks by language and format, downloads the best one, and reads the body as JSON and then as
 * timed text. Each reader drops entries without text and answers an empty list when nothing is
 * left, which is the signal to try the next source. The cue readers for event JSON and timed text
 * share clean_subtitle_text.
 */
#include "video/subtitles.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/json_text.hpp"
#include "base/pattern.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

using Json = nlohmann::json;

// Order matters: subtitle_lines_from_map stops at the first section with lines, and
// subtitle_track_url uses this order to break ties.
constexpr std::array<std::string_view, 4> sections
    = { "subtitles", "automatic_captions", "requested_subtitles", "requested_automatic_captions" };
// The position is the rank, lowest best. The longer "zh-" tags must stay before "zh", which as a
// prefix would otherwise claim them all in language_rank.
constexpr std::array<std::string_view, 5> preferred_languages = { "zh-Hans", "zh-Hant", "zh-CN", "zh", "en" };
constexpr std::array<std::string_view, 7> format_order = { "json3", "json", "vtt", "srt", "srv3", "srv2", "ttml" };
// Tracks are text; a larger body is not a subtitle track.
constexpr std::size_t max_track_bytes = 32 * 1024 * 1024;

// The first name present wins even if its value has the wrong type: with {"text": null, "line":
// "hi"} the caller gets the null and drops the cue. The pointer refers into `object` and is good
// only while that lives unchanged.
Json const* first_present(Json const& object, std::initializer_list<char const*> names)
{
    for (auto const* name : names) {
        auto found = object.find(name);
        if (found != object.end())
            return &*found;
    }
    return nullptr;
}

std::optional<SubtitleLine> line_from_cue(Json const& cue)
{
    if (!cue.is_object())
        return std::nullopt;
    auto const* text = first_present(cue, { "text", "line", "content" });
    if (!text || !text->is_string())
        return std::nullopt;
    auto trimmed = trim_white_space(text->get_ref<std::string const&>());
    if (trimmed.empty())
        return std::nullopt;
    auto const* start = first_present(cue, { "start", "from" });
    auto const* end = first_present(cue, { "end", "to" });
    float start_seconds = start && start->is_number() ? start->get<float>() : 0.0f;
    // A cue without a numeric end gets zero length: {"from": 1.5, "content": "hi"} runs from 1.5
    // to 1.5. Numbers written as strings count as missing.
    float end_seconds = end && end->is_number() ? end->get<float>() : start_seconds;
    return SubtitleLine { start_seconds, end_seconds, std::string(trimmed) };
}

std::vector<SubtitleLine> lines_from_cues(Json const& array)
{
    std::vector<SubtitleLine> lines;
    for (auto const& cue : array) {
        if (auto line = line_from_cue(cue))
            lines.push_back(std::move(*line));
    }
    return lines;
}

// Milliseconds from the first present of the two names, else seconds.
float event_seconds(Json const& event, char const* milliseconds_name, char const* other_milliseconds_name,
    char const* seconds_name)
{
    // If the name found first holds no number, the other milliseconds name is not tried; the
    // seconds name is next.
    auto const* milliseconds = first_present(event, { milliseconds_name, other_milliseconds_name });
    if (milliseconds && milliseconds->is_number())
        return static_cast<float>(milliseconds->get<double>() / 1000.0);
    auto seconds = event.find(seconds_name);
    if (seconds != event.end() && seconds->is_number())
        return seconds->get<float>();
    return 0.0f;
}

// Reads one timed event whose text comes in pieces. The pieces are joined with nothing between
// them, so they must carry their own spaces and line breaks.
std::optional<SubtitleLine> line_from_event(Json const& event)
{
    if (!event.is_object())
        return std::nullopt;
    std::string text;
    auto segments = event.find("segs");
    // An array under "segs" decides the source: even when it yields no text, "text" is not
    // consulted.
    if (segments != event.end() && segments->is_array()) {
        for (auto const& segment : *segments) {
            if (!segment.is_object())
                continue;
            auto piece = segment.find("utf8");
            if (piece != segment.end() && piece->is_string())
                text += piece->get_ref<std::string const&>();
        }
    } else if (auto plain = event.find("text"); plain != event.end() && plain->is_string()) {
        text = plain->get<std::string>();
    }
    auto cleaned = clean_subtitle_text(text);
    if (cleaned.empty())
        return std::nullopt;
    float start = event_seconds(event, "tStartMs", "startMs", "start");
    float duration = event_seconds(event, "dDurationMs", "durationMs", "duration");
    // Events give a length, not an end: tStartMs 1500 with dDurationMs 2000 becomes 1.5 to 3.5.
    return SubtitleLine { start, start + duration, std::move(cleaned) };
}

// Matches by prefix, ignoring case, so regional tags count: "zh-Hans-CN" ranks 0, "zh-TW" falls
// through to "zh" and ranks 3, "en-US" ranks 4, and "ja" gets 5, after all preferred ones.
int language_rank(std::string_view language)
{
    auto lower = ascii_lower(language);
    for (std::size_t index = 0; index < preferred_languages.size(); ++index) {
        auto preferred = ascii_lower(preferred_languages[index]);
        if (lower == preferred || lower.starts_with(preferred))
            return static_cast<int>(index);
    }
    return static_cast<int>(preferred_languages.size());
}

int format_rank(Json const& track)
{
    auto ext = track.find("ext");
    if (ext == track.end() || !ext->is_string())
        return static_cast<int>(format_order.size());
    auto lower = ascii_lower(ext->get_ref<std::string const&>());
    auto found = std::find(format_order.begin(), format_order.end(), lower);
    // An unknown format leaves `found` at the end, giving 7, the same rank as a track without
    // "ext".
    return static_cast<int>(found - format_order.begin());
}

// Widening a float directly exposes its binary error: 0.1f would be written as
// 0.10000000149011612. Going through the shortest text that identifies the float gives the double
// 0.1 instead.
double shortest_float_value(float value)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double result = 0;
    std::from_chars(buffer, end, result);
    return result;
}

// The whole text must be a number: "12.5" gives 12.5, while "12.5s" and empty text give 0.
float read_float(std::string_view text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return 0.0f;
    return value;
}

// Keeps empty pieces and returns at least one, so callers may use back() unchecked: "a::b" split
// at ":" gives "a", "", "b". The pieces point into `text`, which must outlive them. An empty
// separator would never advance and the loop would not end.
std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    while (true) {
        auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + separator.size());
    }
}

std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Continues after the inserted text, so a replacement that contains `from` is not replaced
        // again. `from` must not be empty, or the search would match forever.
        position += to.size();
    }
    return text;
}

}

nlohmann::ordered_json subtitle_line_json(SubtitleLine const& line)
{
    nlohmann::ordered_json json;
    json["start"] = shortest_float_value(line.start);
    json["end"] = shortest_float_value(line.end);
    json["text"] = line.text;
    return json;
}

// A section outranks a language: cues under "ja" in "subtitles" are taken before "zh-Hans" in
// "automatic_captions". Keys are compared exactly here, unlike in language_rank. Track entries
// that hold only a URL and format produce no lines, which leaves them to subtitle_track_url.
std::vector<SubtitleLine> subtitle_lines_from_map(Json const& info)
{
    if (!info.is_object())
        return {};
    for (auto section_name : sections) {
        auto section = info.find(section_name);
        if (section == info.end() || !section->is_object())
            continue;
        for (auto language : preferred_languages) {
            auto member = section->find(language);
            if (member == section->end() || !member->is_array())
                continue;
            auto lines = lines_from_cues(*member);
            if (!lines.empty())
                return lines;
        }
        // Fallback to whatever language has cues. Preferred keys come round again, but they have
        // already yielded nothing.
        for (auto const& [name, value] : section->items()) {
            if (!value.is_array())
                continue;
            auto lines = lines_from_cues(value);
            if (!lines.empty())
                return lines;
        }
    }
    return {};
}

// Collects the tracks of all sections before choosing, so here language outranks section, and
// format only decides within a language rank: "zh-Hans" as vtt (0, 2) beats "en" as json3 (4, 0).
std::optional<std::string> subtitle_track_url(Json const& info)
{
    struct Candidate {
        int language_rank;
        int format_rank;
        std::string url;
    };
    std::vector<Candidate> candidates;
    if (!info.is_object())
        return std::nullopt;
    for (auto section_name : sections) {
        auto section = info.find(section_name);
        if (section == info.end() || !section->is_object())
            continue;
        for (auto const& [language, value] : section->items()) {
            std::vector<Json const*> tracks;
            // A language may hold a single track object or a list of them; both end up as pointers
            // into `info`, without copying.
            if (value.is_object()) {
                tracks.push_back(&value);
            } else if (value.is_array()) {
                for (auto const& track : value)
                    tracks.push_back(&track);
            }
            for (auto const* track : tracks) {
                if (!track->is_object())
                    continue;
                auto url = track->find("url");
                if (url != track->end() && url->is_string())
                    candidates.push_back({ language_rank(language), format_rank(*track), url->get<std::string>() });
            }
        }
    }
    // The sort must be stable: equal ranks keep collection order, so a track in "subtitles" stays
    // ahead of an equal one in "automatic_captions".
    std::stable_sort(candidates.begin(), candidates.end(), [](Candidate const& a, Candidate const& b) {
        return std::tie(a.language_rank, a.format_rank) < std::tie(b.language_rank, b.format_rank);
    });
    if (candidates.empty())
        return std::nullopt;
    return candidates.front().url;
}

// Tries the known layouts in turn: cue lists under "body" or "utterances", then "events", or a
// bare array of cues. A list that is present but yields no lines does not end the search.
std::vector<SubtitleLine> subtitle_lines_from_json_document(Json const& document)
{
    if (document.is_object()) {
        for (auto const* name : { "body", "utterances" }) {
            auto member = document.find(name);
            if (member == document.end() || !member->is_array())
                continue;
            auto lines = lines_from_cues(*member);
            if (!lines.empty())
                return lines;
        }
        auto events = document.find("events");
        if (events != document.end() && events->is_array()) {
            std::vector<SubtitleLine> lines;
            for (auto const& event : *events) {
                if (auto line = line_from_event(event))
                    lines.push_back(std::move(*line));
            }
            if (!lines.empty())
                return lines;
        }
    }
    if (document.is_array())
        return lines_from_cues(document);
    return {};
}

std::vector<SubtitleLine> subtitle_lines_from_timed_text(std::string_view input)
{
    // "\r\n" has to go first. Replacing "\r" first would turn each Windows line end into two
    // newlines, and every line would look like its own block. The views below point into `text`,
    // so it must stay alive and unchanged.
    auto text = replace_all(replace_all(std::string(input), "\r\n", "\n"), "\r", "\n");
    std::vector<SubtitleLine> lines;
    for (auto block : split(text, "\n\n")) {
        std::vector<std::string_view> block_lines;
        for (auto line : split(block, "\n")) {
            auto trimmed = trim_white_space(line);
            if (!trimmed.empty())
                block_lines.push_back(trimmed);
        }
        // Anything before the timing line, such as a cue number, is ignored. A block without
        // "-->", such as the "WEBVTT" header, is skipped.
        auto timing = std::find_if(block_lines.begin(), block_lines.end(),
            [](std::string_view line) { return line.find("-->") != std::string_view::npos; });
        if (timing == block_lines.end())
            continue;
        auto arrow = timing->find("-->");
        auto after = trim_start_white_space(timing->substr(arrow + 3));
        // Cuts the end time at the first blank, so cue settings after it, as in "00:04.000
        // align:start", do not spoil the number. With no blank, min turns npos into the full
        // length.
        auto end_word = after.substr(0, std::min(after.size(), after.find_first_of(" \t")));
        std::string joined;
        for (auto line = timing + 1; line != block_lines.end(); ++line) {
            if (!joined.empty())
                joined += '\n';
            joined.append(*line);
        }
        auto cleaned = clean_subtitle_text(joined);
        if (cleaned.empty())
            continue;
        lines.push_back({ parse_subtitle_time(timing->substr(0, arrow)), parse_subtitle_time(end_word),
            std::move(cleaned) });
    }
    return lines;
}

// Counts fields from the right, so hours and minutes are optional: "01:02:03,500" is 3600 + 120 +
// 3.5 = 3723.5 and "02:03.5" is 123.5. A field that cannot be read counts as 0.
float parse_subtitle_time(std::string_view input)
{
    auto text = replace_all(std::string(trim_white_space(input)), ",", ".");
    auto parts = split(text, ":");
    float seconds = read_float(parts.back());
    float minutes = parts.size() >= 2 ? read_float(parts[parts.size() - 2]) : 0.0f;
    float hours = parts.size() >= 3 ? read_float(parts[parts.size() - 3]) : 0.0f;
    return hours * 3600.0f + minutes * 60.0f + seconds;
}

std::string clean_subtitle_text(std::string_view text)
{
    static Pattern const markup("<[^>]+>");
    // Tags go before entities are decoded; the other way round, an escaped "&lt;b&gt;" would
    // become "<b>" and be deleted as markup.
    auto plain = markup.replace_all(text, "");
    for (auto [entity, character] : std::initializer_list<std::pair<std::string_view, std::string_view>> {
             { "&amp;", "&" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" } })
        plain = replace_all(std::move(plain), entity, character);
    std::string out;
    for (auto line : split(plain, "\n")) {
        auto trimmed = trim_white_space(line);
        if (trimmed.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out.append(trimmed);
    }
    return out;
}

std::vector<SubtitleLine> fetch_subtitle_lines(Json const& info, platform::HttpClient const& client)
{
    auto carried = subtitle_lines_from_map(info);
    if (!carried.empty())
        return carried;
    auto url = subtitle_track_url(info);
    if (!url)
        return {};
    std::string body;
    platform::HttpRequest request;
    request.url = *url;
    bool too_large = false;
    auto response = client.send_streaming(request, [&](std::string_view chunk) {
        // Tested before appending, so `body` never grows past the limit. The flag keeps this stop
        // apart from a normal end, and a track cut short is dropped rather than returned in part.
        if (body.size() + chunk.size() > max_track_bytes) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    });
    if (!response || too_large)
        return {};
    auto text = to_valid_utf8(body);
    // JSON that parses but holds no known layout still falls through to the timed text reader, as
    // does a body that is not JSON.
    if (auto document = parse_json_text(text)) {
        auto lines = subtitle_lines_from_json_document(*document);
        if (!lines.empty())
            return lines;
    }
    return subtitle_lines_from_timed_text(text);
}

}
