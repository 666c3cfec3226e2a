/*
 * Answers a request path from brotli-compressed files held in memory. serve_app_file asks
 * find_app_file, which decodes the path once and tries candidate keys through lookup; lookup
 * unpacks the match anew on each call, so nothing is cached or shared. A failure at any step
 * becomes an empty optional, which ends as the 404.
 */
#include "shell/embedded_files.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <brotli/decode.h>

#include "base/mime_type.hpp"
#include "base/percent_encoding.hpp"
#include "shell/app_config.hpp"

namespace tess {

namespace {

std::optional<std::string> unpack(std::string_view compressed)
{
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;
    std::string unpacked;
    std::array<std::uint8_t, 1 << 16> buffer;
    auto const* next_in = reinterpret_cast<std::uint8_t const*>(compressed.data());
    std::size_t available_in = compressed.size();
    for (;;) {
        std::uint8_t* next_out = buffer.data();
        std::size_t available_out = buffer.size();
        // The decoder advances next_in and lowers available_in itself, so both outlive a round,
        // while the output pair starts again at the buffer's head.
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        unpacked.append(reinterpret_cast<char const*>(buffer.data()), buffer.size() - available_out);
        // Bytes left over behind the end of the stream make the whole file invalid.
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return available_in == 0 ? std::optional(std::move(unpacked)) : std::nullopt;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            continue;
        return std::nullopt; // an error, or input that ends too early
    }
}

std::optional<AppFile> lookup(std::span<EmbeddedFile const> files, std::string const& key)
{
    auto found = std::ranges::find(files, key, &EmbeddedFile::path);
    if (found == files.end())
        return std::nullopt;
    auto bytes = unpack(found->brotli);
    if (!bytes)
        return std::nullopt;
    return AppFile { key, std::move(*bytes) };
}

// Only what could be one of the page's own views gets the document: a
// request for a missing script, picture or "/api/" answer must fail, not
// come back as HTML.
bool may_be_a_view(std::string_view relative)
{
    // find_app_file strips one slash only; stripping the rest here keeps "//api/x" recognised as
    // an API path.
    while (relative.starts_with('/'))
        relative.remove_prefix(1);
    if (relative == "api" || relative.starts_with("api/"))
        return false;
    // Without a slash, npos + 1 wraps to 0 and the whole text is the name. Only the last segment
    // counts: "v1.2/about" may be a view, "img/logo.png" may not.
    auto name = relative.substr(relative.rfind('/') + 1);
    return name.find('.') == std::string_view::npos;
}

}

std::optional<AppFile> find_app_file(std::span<EmbeddedFile const> files, std::string_view encoded_path)
{
    auto decoded = percent_decode(encoded_path);
    if (!decoded)
        return std::nullopt;
    std::string_view relative = *decoded;
    if (relative.starts_with('/'))
        relative.remove_prefix(1);
    auto key = "/" + std::string(relative.empty() ? std::string_view("index.html") : relative);
    // "/docs" tries "/docs", "/docs.html" and "/docs/index.html". A candidate that fails to unpack
    // does not end the search.
    for (auto const& candidate : { key, key + ".html", key + "/index.html" }) {
        if (auto file = lookup(files, candidate))
            return file;
    }
    if (may_be_a_view(relative))
        return lookup(files, "/index.html");
    return std::nullopt;
}

HttpResponse serve_app_file(std::span<EmbeddedFile const> files, std::string_view method, std::string_view encoded_path)
{
    auto file = method == "GET" ? find_app_file(files, encoded_path) : std::nullopt;
    if (!file)
        return { 404, {}, {} };
    HttpResponse response;
    // The type is taken from the key found and the first 64 bytes, before the body is moved out
    // below.
    response.headers.emplace_back("Content-Type", std::string(mime_type(file->key, file->bytes.substr(0, 64))));
    // Testing the key rather than the request gives the policy to a view answered with
    // "/index.html" too.
    if (file->key.ends_with(".html"))
        response.headers.emplace_back("Content-Security-Policy", std::string(app_config::content_security_policy));
    response.body = std::move(file->bytes);
    return response;
}

}
