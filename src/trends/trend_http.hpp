#pragma once

#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"
#include "platform/http_client.hpp"

namespace tess {

// The desktop browser the feeds and platforms are asked as.
inline constexpr std::string_view browser_user_agent
    = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/124.0.0.0 Safari/537.36";

// One client per trends call: the time limit for the whole request (the
// context's trend_request_time_limit), 5 redirects. The body cap keeps a
// runaway response from pinning the regular expressions.
platform::HttpClientOptions trend_client_options(std::chrono::milliseconds time_limit);

// Percent-encodes the bytes a browser encodes before sending a URL that
// libcurl would reject or send raw: spaces and non-ASCII bytes after the
// host (routes such as "/zyw/hot/今日头条"). Tabs and line breaks are
// dropped. A URL with something to escape is written back as a browser
// writes it (host lower-cased and IDNA-mapped, default port dropped).
std::string request_url(std::string_view url);

struct TextResponse {
    long status { 0 };
    // Lower-cased; empty when absent or not visible ASCII.
    std::string content_type;
    // Decoded by the Content-Type's charset to valid UTF-8.
    std::string body;
    std::string final_url;
};

// GET with the given headers; a response with any status is answered. When
// the response arrived but its body could not be read, `body_failure_url`
// receives the response's address.
Result<TextResponse> get_text(platform::HttpClient const&, std::string_view url, platform::HttpHeaders headers,
    std::string* body_failure_url = nullptr);

// The client's text for a status outside 2xx.
std::string http_status_text(long status, std::string_view url);

}
