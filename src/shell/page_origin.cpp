/*
 * Matches a URI to an origin by case-sensitive prefix; an empty origin matches nothing.
 */
#include "shell/page_origin.hpp"

namespace tess {

bool is_in_origin(std::string_view uri, std::string_view origin)
{
    if (origin.empty() || !uri.starts_with(origin))
        return false;
    auto rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}
