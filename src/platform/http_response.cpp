#include "platform/http_response.hpp"

#include <strings.h>

namespace tess {

std::optional<std::string_view> HttpResponse::header(std::string_view name) const
{
    for (auto const& [key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    }
    return std::nullopt;
}

}
