/*
 * Borrows libcurl's URL parser to pull the path out of a URL, accepting schemes libcurl cannot
 * transfer as well.
 */
#include "library/media_url.hpp"

#include <curl/curl.h>
#include <memory>

namespace tess {

std::optional<std::string> absolute_url_path(std::string_view text)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* path = nullptr;
    if (curl_url_get(url.get(), CURLUPART_PATH, &path, 0) != CURLUE_OK)
        return std::nullopt;
    // Copied first, since curl_free releases libcurl's string.
    std::string out(path);
    curl_free(path);
    return out;
}

}
