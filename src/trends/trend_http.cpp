/*
 * The HTTP layer shared by the trend fetchers: it fixes the client limits, makes an address fit to
 * send and returns the body as decoded text. A status such as 404 is not a failure in get_text;
 * callers judge it themselves and can word it with http_status_text.
 */
#include "trends/trend_http.hpp"

#include <algorithm>

#include "base/body_text.hpp"
#include "base/percent_encoding.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"

namespace tess {

namespace {

constexpr std::size_t max_body_bytes = 8 * 1024 * 1024;

// One byte outside printable ASCII and tab discards the whole value, so callers see an empty type.
std::string visible_content_type(std::string_view value)
{
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E))
            return {};
    }
    return ascii_lower(value);
}

}

platform::HttpClientOptions trend_client_options(std::chrono::milliseconds time_limit)
{
    platform::HttpClientOptions options;
    options.timeout = time_limit;
    options.max_redirects = 5;
    options.max_body_bytes = max_body_bytes;
    return options;
}

namespace {

bool is_plain_url_byte(unsigned char byte)
{
    // "%" counts as plain, so escapes already in an address are not encoded twice.
    return byte < 0x80 && byte != ' ';
}

}

std::string request_url(std::string_view text)
{
    auto cleaned = clean_url_input(text);
    if (std::ranges::all_of(cleaned, is_plain_url_byte))
        return cleaned;
    auto url = parse_url(cleaned);
    // Without parts to work on, the whole text is encoded.
    if (!url)
        return percent_encode(cleaned, is_plain_url_byte);
    // Only path, query and fragment are encoded, leaving the host alone: "/热" becomes
    // "/%E7%83%AD".
    url->path = percent_encode(url->path, is_plain_url_byte);
    for (auto* part : { &url->query, &url->fragment }) {
        if (*part)
            **part = percent_encode(**part, is_plain_url_byte);
    }
    return url_text(*url);
}

Result<TextResponse> get_text(platform::HttpClient const& client, std::string_view url, platform::HttpHeaders headers,
    std::string* body_failure_url)
{
    platform::HttpRequest request;
    request.url = request_url(url);
    request.headers = std::move(headers);
    auto response = TRY(client.send(request, body_failure_url));
    return TextResponse {
        response.status,
        visible_content_type(response.content_type()),
        decode_body(response.body, response.content_type()),
        response.effective_url,
    };
}

std::string http_status_text(long status, std::string_view url)
{
    auto kind = status >= 400 && status < 500 ? "client error" : status >= 500 && status < 600 ? "server error" : "";
    // The empty kind marks other statuses: 404 gives "client error (404)", 302 just "302".
    auto description = *kind ? std::string(kind) + " (" + std::to_string(status) + ")" : std::to_string(status);
    return "HTTP status " + description + " for url (" + std::string(url) + ")";
}

}
