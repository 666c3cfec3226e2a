#include "base/log_redaction.hpp"

#include "base/credential_masking.hpp"
#include "base/escaped_character.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

bool ends_url(std::string_view character)
{
    auto c = character.front();
    return static_cast<unsigned char>(c) <= 0x20 || std::string_view("\"'<>`\\").find(c) != std::string_view::npos;
}

bool is_slash(std::string_view text, std::size_t position)
{
    return position < text.size() && EscapedCharacter::at(text, position).decoded() == "/";
}

// Where the next "://" at or after `from` starts, in any spelling of JSON
// text ("\/", "\u002f"), and its length; npos when none.
std::pair<std::size_t, std::size_t> next_scheme_separator(std::string_view text, std::size_t from)
{
    for (auto colon = text.find(':', from); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        if (!is_slash(text, colon + 1))
            continue;
        auto second = colon + 1 + EscapedCharacter::at(text, colon + 1).length();
        if (is_slash(text, second))
            return { colon, second + EscapedCharacter::at(text, second).length() - colon };
    }
    return { std::string_view::npos, 0 };
}

// Cuts the query and fragment of every URL ("scheme://…") in free text.
std::string redact_urls_in_text(std::string_view text)
{
    std::string redacted;
    std::size_t position = 0;
    while (true) {
        auto [scheme_end, separator] = next_scheme_separator(text, position);
        if (scheme_end == std::string_view::npos)
            break;
        auto end = scheme_end + separator;
        // An escape belongs to the URL when the character it stands for does.
        while (end < text.size()) {
            auto character = EscapedCharacter::at(text, end);
            if (ends_url(character.decoded()))
                break;
            end += character.length();
        }
        // Punctuation that closes the sentence around a URL is not part of it.
        while (end > scheme_end + separator && std::string_view(").,;:!").find(text[end - 1]) != std::string_view::npos)
            --end;
        redacted += text.substr(position, scheme_end - position);
        redacted += redact_url(text.substr(scheme_end, end - scheme_end));
        position = end;
    }
    redacted += text.substr(position);
    return redacted;
}

std::string redact_text(std::string_view text, std::string_view access_key)
{
    if (access_key.empty())
        return redact_urls_in_text(text);
    return redact_urls_in_text(without_credential(text, access_key));
}

// Answers whether anything changed. Depth is bounded: every JSON value from
// outside was read under the nesting limit (decisions.md: json-depth).
bool redact_value(nlohmann::json& value, std::string_view access_key)
{
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        auto redacted = redact_text(text, access_key);
        if (redacted == text)
            return false;
        text = std::move(redacted);
        return true;
    }
    bool changed = false;
    if (value.is_array()) {
        for (auto& element : value)
            changed = redact_value(element, access_key) || changed;
        return changed;
    }
    if (!value.is_object())
        return false;
    nlohmann::json rebuilt = nlohmann::json::object();
    for (auto& [key, member] : value.items()) {
        auto redacted_key = redact_text(key, access_key);
        changed = changed || redacted_key != key;
        if (key == "headers" && member.is_object()) {
            for (auto& [name, header] : member.items())
                header = "***";
            changed = changed || !member.empty();
        } else {
            changed = redact_value(member, access_key) || changed;
        }
        rebuilt[redacted_key] = std::move(member);
    }
    value = std::move(rebuilt);
    return changed;
}

}

std::string redact_url(std::string_view url)
{
    // The mark may be escaped as JSON text writes it ("\u003f").
    for (std::size_t cut = 0; cut < url.size();) {
        auto character = EscapedCharacter::at(url, cut);
        auto end = cut + character.length();
        if (character.decoded() != "?" && character.decoded() != "#") {
            cut = end;
            continue;
        }
        // Nothing follows the mark: a URL redacted before, or an empty query.
        if (end == url.size())
            break;
        return std::string(url.substr(0, cut)) + "?<redacted>";
    }
    return std::string(url);
}

std::string redact_secrets(std::string_view text, std::string_view access_key)
{
    auto value = parse_json_text(text);
    if (!value || !redact_value(*value, access_key))
        return redact_text(text, access_key);
    return dump_json(*value);
}

void redact_secrets(nlohmann::json& value, std::string_view access_key)
{
    redact_value(value, access_key);
}

DesktopToolError redact_secrets(DesktopToolError const& error, std::string_view access_key)
{
    auto detail = redact_text(error.detail(), access_key);
    switch (error.kind()) {
    case DesktopToolError::Kind::BundledToolMissing:
        return DesktopToolError::bundled_tool_missing(std::move(detail));
    case DesktopToolError::Kind::ToolFailed:
        return DesktopToolError::tool_failed(std::move(detail));
    case DesktopToolError::Kind::IoError:
        return DesktopToolError::io_error(std::move(detail));
    case DesktopToolError::Kind::ConfigError:
        return DesktopToolError::config_error(std::move(detail));
    case DesktopToolError::Kind::NetworkError:
        return DesktopToolError::network_error(std::move(detail));
    case DesktopToolError::Kind::InvalidUrl:
    case DesktopToolError::Kind::ToolTimeout:
        break;
    }
    return error;
}

}
