/*
 * Searches video answers of unknown shape for a URL, a task id or a status word. The URL and id
 * readers go depth first through fixed key lists, trying the keys of the current object before the
 * nested ones, so the order of a list decides which value wins. Free text goes through
 * video_url_from_text, which accepts only addresses that look like video files. The status reader
 * instead walks a fixed table of paths.
 */
#include "generation/video_answers.hpp"

#include <array>

#include "base/pattern.hpp"
#include "base/text.hpp"
#include "base/url.hpp"

namespace tess {

namespace {

// A string under one of these keys is taken as the video once it has a fitting scheme, even
// without a video file extension, because the key already says what it is.
constexpr std::array<std::string_view, 16> direct_url_keys { "url", "video_url", "videoUrl", "result_url", "resultUrl",
    "output_url", "outputUrl", "download_url", "downloadUrl", "file_url", "fileUrl", "media_url", "mediaUrl",
    "source_url", "sourceUrl", "video" };

// Some names are in both lists, such as "video", because the value may be a string in one answer
// and an object in another. "choices", "message" and "content" lead into chat-shaped answers.
constexpr std::array<std::string_view, 26> nested_url_keys { "data", "result", "results", "output", "outputs",
    "content", "contents", "metadata", "meta", "message", "choices", "video", "videos", "video_url", "videoUrl",
    "result_url", "resultUrl", "output_url", "outputUrl", "download_url", "downloadUrl", "file", "files", "asset",
    "assets", "task" };

constexpr std::array<std::string_view, 3> task_id_keys { "task_id", "taskId", "id" };
constexpr std::array<std::string_view, 4> nested_task_id_keys { "data", "result", "output", "task" };

// The marks are strings and not characters because the full-width ones take several bytes in
// UTF-8; a whole mark is removed at a time.
constexpr std::array<std::string_view, 9> url_trim_set { "\"", "'", ")", ",", ";", "]", "}", "，", "。" };

bool starts_with_url_scheme(std::string_view text)
{
    return is_web_url(text) || text.starts_with("data:video/");
}

std::size_t trim_prefix_length(std::string_view text)
{
    for (auto mark : url_trim_set) {
        if (text.starts_with(mark))
            return mark.size();
    }
    return 0;
}

std::size_t trim_suffix_length(std::string_view text)
{
    for (auto mark : url_trim_set) {
        if (text.ends_with(mark))
            return mark.size();
    }
    return 0;
}

}

// Repeats until no mark is left at either end: '"clip.mp4",' loses the leading quote, then the
// comma, then the closing quote. White space is removed once, before the marks. The result is a
// view into the argument.
std::string_view trim_video_url_punctuation(std::string_view text)
{
    text = trim_white_space(text);
    while (auto length = trim_prefix_length(text))
        text.remove_prefix(length);
    while (auto length = trim_suffix_length(text))
        text.remove_suffix(length);
    return text;
}

// Works on a lower-cased copy, so ".MP4" counts too. The extension must end the text or be
// followed by "?", which admits addresses with a query string.
bool is_video_like_url(std::string_view text)
{
    auto lowered = ascii_lower(text);
    std::string_view url = lowered;
    if (url.starts_with("data:video/"))
        return true;
    for (std::string_view extension : { ".mp4", ".mov", ".webm" }) {
        if (url.ends_with(extension) || url.find(std::string(extension) + "?") != std::string_view::npos)
            return true;
    }
    return false;
}

// Tries the whole text as one address first and only then searches for an address inside prose.
std::optional<std::string> video_url_from_text(std::string_view text)
{
    static Pattern const video_address(R"(https?://[^\s"'<>\\]+\.(?:mp4|mov|webm)(?:\?[^\s"'<>\\]*)?)");
    auto trimmed = trim_video_url_punctuation(text);
    if (starts_with_url_scheme(trimmed) && is_video_like_url(trimmed))
        return std::string(trimmed);
    // The match positions refer to this repaired copy, not to the argument, so the candidate must
    // be cut from the copy.
    auto subject = to_valid_utf8(text);
    auto match = video_address.find(subject);
    if (!match)
        return std::nullopt;
    auto candidate = trim_video_url_punctuation(std::string_view(subject).substr(match->start, match->end - match->start));
    if (!is_video_like_url(candidate))
        return std::nullopt;
    return std::string(candidate);
}

std::optional<std::string> video_url_from_response(nlohmann::json const& value)
{
    if (value.is_object()) {
        for (auto key : direct_url_keys) {
            auto found = value.find(key);
            if (found == value.end() || !found->is_string())
                continue;
            auto const& text = found->get_ref<std::string const&>();
            auto trimmed = trim_video_url_punctuation(text);
            // Under these keys the scheme is enough. A value without one may still be a sentence
            // with a link in it, so it gets the text search next.
            if (starts_with_url_scheme(trimmed))
                return std::string(trimmed);
            if (auto url = video_url_from_text(text))
                return url;
        }
    }
    if (value.is_string())
        return video_url_from_text(value.get_ref<std::string const&>());
    if (value.is_array()) {
        for (auto const& element : value) {
            if (auto url = video_url_from_response(element))
                return url;
        }
    }
    // Nested values come after all direct keys, so an address on this level wins over a deeper
    // one. In {"choices":[{"message":{"content":"Done: ..."}}]} the search passes through the
    // array and both objects and ends at the text search.
    if (value.is_object()) {
        for (auto key : nested_url_keys) {
            auto found = value.find(key);
            if (found == value.end())
                continue;
            if (auto url = video_url_from_response(*found))
                return url;
        }
    }
    return std::nullopt;
}

// Only text ids count; a number is passed over. The outer level wins:
// {"id":"r1","data":{"task_id":"t9"}} gives "r1", because the nested keys are tried last.
std::optional<std::string> video_task_id_from_response(nlohmann::json const& value)
{
    if (value.is_object()) {
        for (auto key : task_id_keys) {
            auto found = value.find(key);
            if (found != value.end() && found->is_string() && !found->get_ref<std::string const&>().empty())
                return found->get<std::string>();
        }
    }
    if (value.is_array()) {
        for (auto const& element : value) {
            if (auto id = video_task_id_from_response(element))
                return id;
        }
    }
    if (value.is_object()) {
        for (auto key : nested_task_id_keys) {
            auto found = value.find(key);
            if (found == value.end())
                continue;
            if (auto id = video_task_id_from_response(*found))
                return id;
        }
    }
    return std::nullopt;
}

// The first path that exists decides, even if its value is not text: {"status":200} gives
// "queued". The poller treats that word as unfinished and asks again.
std::string video_status_from_response(nlohmann::json const& value)
{
    static constexpr std::array<std::array<std::string_view, 2>, 14> status_paths { {
        { "status", "" },
        { "state", "" },
        { "task_status", "" },
        { "taskStatus", "" },
        { "data", "status" },
        { "data", "state" },
        { "data", "task_status" },
        { "data", "taskStatus" },
        { "result", "status" },
        { "result", "state" },
        { "output", "status" },
        { "output", "state" },
        { "task", "status" },
        { "task", "state" },
    } };
    for (auto const& path : status_paths) {
        nlohmann::json const* node = &value;
        bool exists = true;
        for (auto key : path) {
            // An empty second key marks a path of one step.
            if (key.empty())
                break;
            if (!node->is_object() || !node->contains(key)) {
                exists = false;
                break;
            }
            node = &node->at(std::string(key));
        }
        if (!exists)
            continue;
        if (node->is_string())
            return ascii_lower(node->get_ref<std::string const&>());
        return "queued";
    }
    return "queued";
}

}
