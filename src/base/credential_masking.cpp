#include "base/credential_masking.hpp"

#include "base/text.hpp"

namespace tess {

std::string without_credential(std::string_view text, std::string_view access_key)
{
    return replace_every(text, access_key, "[redacted]");
}

void without_credential(nlohmann::json& value, std::string_view access_key)
{
    if (access_key.empty())
        return;
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (text.find(access_key) != std::string::npos)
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
    auto head = take_code_points(text, count + access_key.size());
    return preview(without_credential(head, access_key), count);
}

}
