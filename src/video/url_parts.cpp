/*
 * Reads the host and the query parameters out of a URL, with libcurl doing the parsing. Both
 * public functions go through url_part, which treats an unparsable URL and an absent part alike,
 * as no value.
 */
#include "video/url_parts.hpp"

#include <algorithm>
#include <curl/curl.h>
#include <memory>

#include "base/percent_encoding.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> url_part(std::string_view url, CURLUPart part)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* raw = nullptr;
    if (curl_url_get(handle.get(), part, &raw, 0) != CURLUE_OK || !raw)
        return std::nullopt;
    // libcurl allocated this string, so it must be released with curl_free; the caller receives a
    // copy.
    std::unique_ptr<char, TextDeleter> text(raw);
    return std::string(text.get());
}

// Query values as forms write them: "+" is a space, then %XX escapes.
std::string form_decode(std::string_view text)
{
    std::string spaced(text);
    // Must come before percent decoding, so that an escaped plus survives: "a+b%2Bc" becomes "a
    // b+c".
    std::ranges::replace(spaced, '+', ' ');
    return to_valid_utf8(percent_decode_lenient(spaced));
}

}

std::optional<std::string> url_host(std::string_view url)
{
    auto host = url_part(url, CURLUPART_HOST);
    if (!host || host->empty())
        return std::nullopt;
    return ascii_lower(*host);
}

// Keeps order and duplicates: "a=1&&b&c=x=y" gives (a, "1"), (b, ""), (c, "x=y"). Splitting
// happens before decoding, so an escaped "&" or "=" stays inside its name or value.
std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view url)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto query = url_part(url, CURLUPART_QUERY);
    if (!query)
        return pairs;
    std::string_view rest = *query;
    while (!rest.empty()) {
        auto end = rest.find('&');
        auto piece = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
        if (piece.empty())
            continue;
        auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(form_decode(piece), "");
        else
            pairs.emplace_back(form_decode(piece.substr(0, equals)), form_decode(piece.substr(equals + 1)));
    }
    return pairs;
}

}
