#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/http_response.hpp"

namespace tess {

// One file of the page's build output, brotli-compressed.
struct EmbeddedFile {
    std::string_view path; // absolute, e.g. "/index.html"
    std::string_view brotli;
};

// The page compiled into the program (a source generated at build time).
std::span<EmbeddedFile const> embedded_page_files();

struct AppFile {
    std::string key;
    std::string bytes;
};

// Looks a request path up the way the page expects: the path itself, then
// with ".html", then "/index.html" below it, and for a path without a file
// extension outside "/api/" finally "/index.html". A file that does not
// unpack counts as missing.
std::optional<AppFile> find_app_file(std::span<EmbeddedFile const>, std::string_view encoded_path);

// The answer of the app scheme to a GET: the file with its MIME type,
// documents with the content-security policy. Any other method, and a path
// with no file, is answered 404 with an empty body.
HttpResponse serve_app_file(std::span<EmbeddedFile const>, std::string_view method, std::string_view encoded_path);

}
