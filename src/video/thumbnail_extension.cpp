/*
 * Picks a file extension for a thumbnail from its URL, falling back to "jpg" at each step that
 * fails. Only the path is examined, so "/a/b.PNG?x=1" gives "png".
 */
#include "video/thumbnail_extension.hpp"

#include <curl/curl.h>
#include <memory>

#include "shell/text.hpp"

namespace tess {

std::string thumbnail_extension_from_url(std::string_view url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    char* raw = nullptr;
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK
        || curl_url_get(handle.get(), CURLUPART_PATH, &raw, 0) != CURLUE_OK || !raw)
        return "jpg";
    std::string path(raw);
    curl_free(raw);
    // Without a slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole path.
    auto segment = std::string_view(path).substr(path.rfind('/') + 1);
    auto dot = segment.rfind('.');
    // A leading dot marks a name, not an extension: ".png" gives "jpg".
    if (dot == std::string_view::npos || dot == 0)
        return "jpg";
    auto extension = ascii_lower(segment.substr(dot + 1));
    for (auto allowed : { "jpg", "jpeg", "png", "gif", "webp" }) {
        if (extension == allowed)
            return extension;
    }
    return "jpg";
}

}
