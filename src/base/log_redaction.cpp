#include "base/log_redaction.hpp"

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

bool ends_url(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || std::string_view("\"'<>`").find(c) != std::string_view::npos;
}

// Cuts the query and fragment of every URL ("scheme://…") in free text.
std::string redact_urls_in_text(std::string_view text)
{
    std::string redacted;
    std::size_t position = 0;
    while (true) {
        auto scheme_end = text.find("://", position);
        if (scheme_end == std::string_view::npos)
            break;
        auto end = scheme_end + 3;
        while (end < text.size() && !ends_url(text[end]))
            ++end;
        redacted += text.substr(position, scheme_end - position);
        redacted += redact_url(text.substr(scheme_end, end - scheme_end));
        position = end;
    }
    redacted += text.substr(position);
    return redacted;
}

void redact_value(nlohmann::json& value)
{
    if (value.is_string()) {
        value = redact_urls_in_text(value.get_ref<std::string const&>());
        return;
    }
    if (value.is_array()) {
        for (auto& element : value)
            redact_value(element);
        return;
    }
    if (!value.is_object())
        return;
    for (auto& [key, member] : value.items()) {
        if (key == "headers" && member.is_object()) {
            for (auto& [name, header] : member.items())
                header = "***";
            continue;
        }
        redact_value(member);
    }
}

}

std::string redact_url(std::string_view url)
{
    auto cut = url.find_first_of("?#");
    if (cut == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, cut)) + "?<redacted>";
}

std::string redact_for_log(std::string_view body)
{
    auto value = parse_json_text(body);
    if (!value)
        return redact_urls_in_text(body);
    redact_value(*value);
    return dump_json(*value);
}

}
