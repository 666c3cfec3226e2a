#include "base/credential_masking.hpp"

#include "base/escaped_character.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

// Where the credential spelled from `position` on ends, or npos.
std::size_t spelled_end(std::string_view text, std::size_t position, std::string_view access_key)
{
    std::size_t matched = 0;
    while (matched < access_key.size()) {
        if (position == text.size())
            return std::string_view::npos;
        auto character = EscapedCharacter::at(text, position);
        if (access_key.substr(matched, character.decoded().size()) != character.decoded())
            return std::string_view::npos;
        matched += character.decoded().size();
        position += character.length();
    }
    return position;
}

// Steps over whole characters, so that no match starts within an escape
// ("\\u0073" is a backslash and "u0073", never an "s").
std::string without_spelled_credential(std::string_view text, std::string_view access_key)
{
    std::string masked;
    std::size_t copied = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] != access_key.front() && text[position] != '\\') {
            ++position;
            continue;
        }
        auto end = spelled_end(text, position, access_key);
        if (end == std::string_view::npos) {
            position += EscapedCharacter::at(text, position).length();
            continue;
        }
        masked += text.substr(copied, position - copied);
        masked += "[redacted]";
        position = copied = end;
    }
    masked += text.substr(copied);
    return masked;
}

}

std::string without_credential(std::string_view text, std::string_view access_key)
{
    if (access_key.empty())
        return std::string(text);
    // As it stands first: a credential holding a backslash is no escape there.
    return without_spelled_credential(replace_every(text, access_key, "[redacted]"), access_key);
}

void without_credential(nlohmann::json& value, std::string_view access_key)
{
    if (access_key.empty())
        return;
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        text = without_credential(text, access_key);
        return;
    }
    if (value.is_array()) {
        for (auto& element : value)
            without_credential(element, access_key);
        return;
    }
    if (!value.is_object())
        return;
    // Depth is bounded: answers were read under the nesting limit (decisions.md: json-depth).
    nlohmann::json rebuilt = nlohmann::json::object();
    for (auto& [key, member] : value.items()) {
        without_credential(member, access_key);
        rebuilt[without_credential(key, access_key)] = std::move(member);
    }
    value = std::move(rebuilt);
}

std::string preview(std::string_view text, std::size_t count)
{
    return std::string(take_code_points(text, count));
}

std::string masked_preview(std::string_view text, std::string_view access_key, std::size_t count)
{
    // Any occurrence that starts within the preview ends within this head.
    auto head = take_code_points(text, count + longest_spelling(access_key));
    return preview(without_credential(head, access_key), count);
}

}
