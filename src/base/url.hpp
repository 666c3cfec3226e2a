#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/desktop_tool_error.hpp"

namespace tess {

// The program's one URL parser, by the rules of the WHATWG URL Standard, so
// that a link means here what it means to the page and to a browser.
// Written here rather than with libcurl's parser: libcurl is loaded on
// demand by the platform layer, which base may not reach, and it reads some
// texts (backslashes, missing slashes, IDNA) otherwise than a browser does.

// The parts of an absolute URL.
struct Url {
    // Lower-cased.
    std::string scheme;
    // Empty when none. For http, https, ws, wss, ftp and file: the domain
    // after the IDNA mapping (lower-case ASCII), an IPv4 address in dotted
    // decimal or an IPv6 address in brackets, lower-cased; "localhost" of a
    // file URL counts as none. For other schemes: as written.
    std::string host;
    // Still percent-encoded, with "." and ".." segments applied; an opaque
    // path ("mailto:a@b.c") as it stands.
    std::string path;
    // After the "?", still percent-encoded; none without a "?".
    std::optional<std::string> query;
    // Before the host's "@", as written; empty when none.
    std::string userinfo {};
    // None when not given or the scheme's default.
    std::optional<std::uint16_t> port {};
    // After the "#", as written; none without a "#".
    std::optional<std::string> fragment {};
};

// None when the text is no absolute URL.
std::optional<Url> parse_url(std::string_view text);

// The URL written back as "scheme://userinfo@host:port/path?query#fragment"
// without the parts it lacks, as a browser writes it, except that the bytes
// of the parts stay as they are held (a browser would escape a space).
std::string url_text(Url const& url);

// The host of an absolute URL; none when the text does not parse, names no
// host, or has a "\" before its path, which other readers than a browser
// take for part of the user information (the host decides where a link's
// cookies go).
std::optional<std::string> url_host(std::string_view text);

// The query's name/value pairs in order, decoded as forms write them ("+" is
// a space, "%XX" a byte).
std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view text);

// Whether the text begins "http://" or "https://" as written: the form in
// which the gateway and the page hand over a remote file. Anything else is
// read as local or refused.
bool is_web_url(std::string_view text);

// Accepts an absolute http(s) URL with a host and answers it trimmed of
// white space (not normalised). Anything else is "invalid_url".
Result<std::string> ensure_http_url(std::string_view text);

// What a URL parser reads of a text: C0 controls and spaces off both ends,
// tabs and line breaks removed everywhere.
std::string clean_url_input(std::string_view text);

}
