/*
 * Turns a cookie text into name/value pairs by trying three readers in a fixed order:
 * tab-separated lines, then JSON, then a semicolon-separated header. A text that passes the tab
 * test is read only that way, even if no pair results, while JSON that yields nothing falls
 * through to the header reader. Each reader drops entries whose name is blank once trimmed. The
 * helpers pass views into the text around, and the bytes are copied only when a CookiePair is
 * built.
 */
#include "base/cookie_pairs.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/json_text.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

// The lines are views into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": the loop
// stops once nothing is left, so a final newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(trim_white_space(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// "#HttpOnly_" marks an HTTP-only cookie, not a comment (see
// decisions.md: platform-cookies).
std::optional<std::string_view> cookie_line(std::string_view line)
{
    constexpr std::string_view http_only = "#HttpOnly_";
    // Tested before the '#' rule below, which would otherwise drop these lines, as the marker
    // starts with '#' itself.
    if (line.starts_with(http_only))
        return line.substr(http_only.size());
    if (line.empty() || line.starts_with('#'))
        return std::nullopt;
    return line;
}

// N tabs give N+1 fields, empty ones included, so a field keeps its position: "a\t\tb" gives "a",
// "" and "b".
std::vector<std::string_view> split_tabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

std::vector<CookiePair> netscape_pairs(std::string_view text)
{
    std::vector<CookiePair> pairs;
    for (auto line : lines_of(text)) {
        auto cookie = cookie_line(line);
        if (!cookie)
            continue;
        auto fields = split_tabs(*cookie);
        // The name is the sixth field and the value the seventh, so shorter lines are skipped
        // before they are indexed; fields after the seventh are ignored.
        if (fields.size() < 7)
            continue;
        auto name = trim_white_space(fields[5]);
        if (!name.empty())
            pairs.push_back({ std::string(name), std::string(trim_white_space(fields[6])) });
    }
    return pairs;
}

std::optional<CookiePair> cookie_from_json_item(nlohmann::json const& item)
{
    // Each key is checked with contains() first, because operator[] on a const json object must
    // not be given a missing key.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
        return std::nullopt;
    auto name = trim_white_space(item["name"].get_ref<std::string const&>());
    if (name.empty())
        return std::nullopt;
    // "value" wins over "val" whenever it is present, whatever its type. A missing value or one
    // that is not a string gives an empty value, and the cookie is still kept.
    auto const* value = item.contains("value") ? &item["value"] : item.contains("val") ? &item["val"] : nullptr;
    return CookiePair { std::string(name), value && value->is_string() ? value->get<std::string>() : std::string {} };
}

std::vector<CookiePair> pairs_of_items(nlohmann::json const& list)
{
    std::vector<CookiePair> pairs;
    for (auto const& item : list) {
        if (auto pair = cookie_from_json_item(item))
            pairs.push_back(std::move(*pair));
    }
    return pairs;
}

std::vector<CookiePair> object_pairs(nlohmann::json const& object)
{
    // When both keys exist only "cookies" is looked at, even if it is no array.
    nlohmann::json const* list = object.contains("cookies") ? &object["cookies"]
        : object.contains("data")                          ? &object["data"]
                                                           : nullptr;
    if (list && list->is_array())
        return pairs_of_items(*list);
    // Has to come before the plain map below, which would read {"name":"sid","value":"x"} as two
    // cookies called "name" and "value".
    if (auto pair = cookie_from_json_item(object))
        return { std::move(*pair) };
    std::vector<CookiePair> pairs;
    // nlohmann's objects iterate in ascending key order.
    for (auto const& [name, value] : object.items()) {
        if (trim_white_space(name).empty())
            continue;
        // In a plain map such as {"a":"1","b":2,"c":true} numbers and booleans are stored as their
        // JSON text, "2" and "true"; null, arrays and nested objects are skipped.
        if (value.is_string())
            pairs.push_back({ name, value.get<std::string>() });
        else if (value.is_number() || value.is_boolean())
            pairs.push_back({ name, value.dump() });
    }
    return pairs;
}

std::vector<CookiePair> json_pairs(std::string_view text)
{
    // A failed parse becomes JSON null, which is neither array nor object, so it ends as an empty
    // list.
    auto value = parse_json_text(text).value_or(nullptr);
    if (value.is_array())
        return pairs_of_items(value);
    if (value.is_object())
        return object_pairs(value);
    return {};
}

std::vector<CookiePair> header_pairs(std::string_view text)
{
    // Line breaks become separators, so a header spread over several lines still splits. "\r\n"
    // adds an empty piece, which has no '=' and is passed over.
    std::string joined;
    for (char c : text) {
        if (c == '\n' || c == '\r')
            joined += "; ";
        else
            joined += c;
    }
    std::vector<CookiePair> pairs;
    std::string_view rest(joined);
    while (true) {
        auto semicolon = rest.find(';');
        auto piece = trim_white_space(rest.substr(0, semicolon));
        while (piece.starts_with("Cookie:"))
            piece.remove_prefix(7);
        piece = trim_white_space(piece);
        // Only the first '=' divides, so "a=b=c" is the name "a" with the value "b=c".
        if (auto equals = piece.find('='); equals != std::string_view::npos) {
            auto name = trim_white_space(piece.substr(0, equals));
            if (!name.empty())
                pairs.push_back({ std::string(name), std::string(trim_white_space(piece.substr(equals + 1))) });
        }
        if (semicolon == std::string_view::npos)
            return pairs;
        rest.remove_prefix(semicolon + 1);
    }
}

}

bool looks_like_netscape_cookie_file(std::string_view text)
{
    for (auto line : lines_of(text)) {
        auto cookie = cookie_line(line);
        // Six tabs are the seven fields netscape_pairs needs; one such line decides for the whole
        // text.
        if (cookie && std::count(cookie->begin(), cookie->end(), '\t') >= 6)
            return true;
    }
    return false;
}

std::vector<CookiePair> cookie_pairs(std::string_view text)
{
    text = trim_white_space(text);
    if (text.empty())
        return {};
    if (looks_like_netscape_cookie_file(text))
        return netscape_pairs(text);
    if (auto pairs = json_pairs(text); !pairs.empty())
        return pairs;
    return header_pairs(text);
}

}
