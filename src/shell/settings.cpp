/*
 * Turns settings text into a map and looks values up in it. parse_env_text cleans lines and quotes
 * once, and the lookups leave the map unchanged. Malformed lines are skipped without an error.
 */
#include "shell/settings.hpp"

#include "base/text.hpp"

namespace tess {

namespace {

std::string_view strip_all(std::string_view text, char quote)
{
    // Quotes need not pair up: each end loses as many as it has.
    while (!text.empty() && text.front() == quote)
        text.remove_prefix(1);
    while (!text.empty() && text.back() == quote)
        text.remove_suffix(1);
    return text;
}

std::optional<bool> bool_word(std::string_view value)
{
    auto word = ascii_lower(trim_white_space(value));
    if (word == "1" || word == "true" || word == "yes" || word == "on")
        return true;
    if (word == "0" || word == "false" || word == "no" || word == "off")
        return false;
    return std::nullopt;
}

}

EnvMap parse_env_text(std::string_view text)
{
    EnvMap map;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        // On the last line without a newline, npos + 1 would wrap to 0 and the loop would never
        // end, so the text is emptied instead.
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim_white_space(line);
        if (line.empty() || line.front() == '#')
            continue;
        // The first "=" splits, so a=b=c gives key a and value b=c. A "#" after the value stays
        // part of it.
        auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        auto key = trim_white_space(line.substr(0, equals));
        // Double quotes go before single ones, so "'a'" becomes a, while '"a"' keeps its double
        // quotes.
        auto value = strip_all(strip_all(trim_white_space(line.substr(equals + 1)), '"'), '\'');
        map.insert_or_assign(std::string(key), std::string(value));
    }
    return map;
}

std::string env_value(EnvMap const& map, std::string_view key, std::string_view fallback)
{
    auto found = map.find(std::string(key));
    if (found == map.end())
        return std::string(fallback);
    // Blanks inside quotes survive parsing, so the value is trimmed again here.
    auto value = trim_white_space(found->second);
    return value.empty() ? std::string(fallback) : std::string(value);
}

std::optional<bool> env_bool_word(EnvMap const& map, std::string_view key)
{
    auto found = map.find(std::string(key));
    if (found == map.end())
        return std::nullopt;
    return bool_word(found->second);
}

bool env_bool(EnvMap const& map, std::string_view key, bool fallback)
{
    return env_bool_word(map, key).value_or(fallback);
}

std::string env_raw(EnvMap const& map, std::string_view key)
{
    auto found = map.find(std::string(key));
    return found == map.end() ? std::string {} : found->second;
}

}
