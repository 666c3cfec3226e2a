#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// What the local-file rules need of a URL parsed by the WHATWG URL rules:
// the lower-cased scheme, the host ("localhost" of a file URL counts as
// none) and the path, still percent-encoded, with dot segments applied.
// Only the "file" scheme and schemes without special meaning are parsed
// completely; for the other special schemes (http, https, ws, wss, ftp)
// only the scheme is reliable.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string path;
};

// None when the text is no absolute URL.
std::optional<UrlParts> parse_url_parts(std::string_view text);

}
