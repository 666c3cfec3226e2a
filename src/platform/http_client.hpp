#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method { "GET" };
    std::string url;
    HttpHeaders headers;
    std::string body;
    // When set, the body is streamed from this file instead of `body`.
    std::filesystem::path body_file;
    // A request that carries the gateway credential, in a header
    // or in its body, follows redirects only within its own scheme, host and
    // port; a redirect elsewhere fails the request (see decisions.md: credential-stays-home).
    bool carries_credential { false };
    // Called once the final response's headers have arrived, before its body.
    std::function<void(long status, HttpHeaders const&)> on_headers {};
};

struct HttpResponse {
    long status { 0 };
    // Names lower-cased, in the order received (of the last response after redirects).
    HttpHeaders headers;
    std::string body;
    std::string effective_url;

    bool is_success() const { return status >= 200 && status < 300; }
    std::optional<std::string> header(std::string_view lower_case_name) const;
    std::string content_type() const;
};

struct HttpClientOptions {
    std::chrono::milliseconds timeout { std::chrono::seconds(30) };
    long max_redirects { 10 };
    // Bodies kept in memory larger than this fail the request (0: no
    // limit). Counted as the body arrives, after content decoding, so a small
    // compressed answer cannot inflate past it.
    std::size_t max_body_bytes { 0 };
    // libcurl connect-to entries ("host:port:connect-host:connect-port"),
    // used by tests to send a public host name to a loopback server.
    std::vector<std::string> connect_to {};
    // Speak https alone, redirects included.
    bool https_only { false };
    // Trust the certificates of this PEM file instead of the compiled-in
    // roots; only test tools set it (a loopback server's own certificate).
    std::string ca_file {};
};

// The failure of a body past its limit: "response body is larger than N bytes".
DesktopToolError body_too_large(std::uint64_t max_bytes);

// Receives the body in pieces; answering false aborts the transfer.
using BodySink = std::function<bool(std::string_view)>;

// One client per command call. Only http and https are spoken; header
// values with CR or LF are refused; credentials never follow a redirect to
// another origin. Failures of the client itself are "network_error:".
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});

    // When the transfer fails after the final response's headers arrived
    // (its body could not be read), `body_failure_url` receives that
    // response's address.
    Result<HttpResponse> send(HttpRequest const&, std::string* body_failure_url = nullptr) const;
    // Like send, but the body goes to `sink`; the response's body stays empty.
    Result<HttpResponse> send_streaming(
        HttpRequest const&, BodySink const& sink, std::string* body_failure_url = nullptr) const;

    HttpClientOptions const& options() const { return m_options; }

private:
    HttpClientOptions m_options;
};

}
