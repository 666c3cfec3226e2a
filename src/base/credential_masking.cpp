#include "base/credential_masking.hpp"

#include "base/text.hpp"

namespace tess {

std::string without_credential(std::string_view text, std::string_view access_key)
{
    return replace_every(text, access_key, "[redacted]");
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
