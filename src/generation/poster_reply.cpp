/*
 * Digs the useful part out of gateway answers whose layout varies. For planning, json_text reduces
 * a chat answer to text and extract_json_object finds the plan in it; for drawing,
 * image_url_from_response finds the picture's address. Each tries the likelier places first and
 * falls through when a value is absent or of the wrong type.
 */
#include "generation/poster_reply.hpp"

#include "base/json_text.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

// Checks that the path exists before reading it, because at() throws on a missing one. A null or
// structured value counts as no text, so the caller moves on to its next place.
std::optional<std::string> text_at_pointer(nlohmann::json const& value, char const* pointer)
{
    nlohmann::json::json_pointer path(pointer);
    if (!value.contains(path))
        return std::nullopt;
    auto const& found = value.at(path);
    if (!found.is_string())
        return std::nullopt;
    return found.get<std::string>();
}

std::optional<nlohmann::json> parse_whole(std::string_view text)
{
    auto parsed = parse_json_text(text);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

}

std::string json_text(nlohmann::json const& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (auto content = text_at_pointer(value, "/choices/0/message/content"))
        return *content;
    if (auto text = text_at_pointer(value, "/choices/0/text"))
        return *text;
    if (value.is_object()) {
        auto content = value.find("content");
        if (content != value.end() && content->is_string())
            return content->get<std::string>();
    }
    // An answer that is itself the plan, such as {"image_prompt":"a"}, matches none of the places
    // above and comes back as its own JSON, which extract_json_object can then parse.
    return dump_json(value);
}

std::optional<nlohmann::json> extract_json_object(std::string_view text)
{
    auto trimmed = trim_white_space(text);
    // The longer mark goes first: removing the plain fence from "```json" would leave the word
    // "json" in front of the plan.
    while (trimmed.starts_with("```json"))
        trimmed.remove_prefix(7);
    while (trimmed.starts_with("```"))
        trimmed.remove_prefix(3);
    while (trimmed.ends_with("```"))
        trimmed.remove_suffix(3);
    trimmed = trim_white_space(trimmed);

    // Text that parses as a whole is returned whatever its JSON type, so the caller must still
    // check for an object.
    if (auto whole = parse_whole(trimmed))
        return whole;
    // Otherwise the span from the first to the last brace is tried. In 'Here: {"a":1} ok' these
    // are at 6 and 12, so 7 characters are parsed.
    auto first = trimmed.find('{');
    auto last = trimmed.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last)
        return std::nullopt;
    return parse_whole(trimmed.substr(first, last - first + 1));
}

std::optional<std::string> image_url_from_response(nlohmann::json const& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto data = value.find("data");
    if (data == value.end() || !data->is_array() || data->empty() || !(*data)[0].is_object())
        return std::nullopt;
    auto const& item = (*data)[0];
    if (auto url = item.find("url"); url != item.end() && url->is_string())
        return url->get<std::string>();
    auto base64 = item.find(item.contains("b64_json") ? "b64_json" : "base64");
    if (base64 != item.end() && base64->is_string()) {
        auto text = base64->get<std::string>();
        // Bare base64 is labelled as PNG; text that already is an image data URL keeps its own
        // type.
        return text.starts_with("data:image/") ? text : "data:image/png;base64," + text;
    }
    // The field may be the address itself or an object holding it under "url".
    auto image_url = item.find("image_url");
    if (image_url != item.end() && image_url->is_string())
        return image_url->get<std::string>();
    if (image_url != item.end() && image_url->is_object()) {
        auto url = image_url->find("url");
        if (url != image_url->end() && url->is_string())
            return url->get<std::string>();
    }
    return std::nullopt;
}

}
