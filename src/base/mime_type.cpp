/*
 * Looks the file name's extension up in a table first, and turns to the leading bytes only when
 * the name has no extension or an unlisted one. The same table is read backwards to find an
 * extension for a type. Every view handed out points at a string literal, so it outlives the
 * arguments.
 */
#include "base/mime_type.hpp"

#include <array>
#include <utility>

#include "base/text.hpp"

namespace tess {

namespace {

// Order matters for the backward look-up, which takes the first row of a type: "jpg" stands before
// "jpeg", so image/jpeg gives "jpg".
constexpr std::array<std::pair<std::string_view, std::string_view>, 33> by_extension { {
    { "html", "text/html" }, { "htm", "text/html" }, { "js", "text/javascript" }, { "mjs", "text/javascript" },
    { "css", "text/css" }, { "json", "application/json" }, { "txt", "text/plain" }, { "map", "application/json" },
    { "png", "image/png" }, { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" }, { "gif", "image/gif" },
    { "webp", "image/webp" }, { "svg", "image/svg+xml" }, { "ico", "image/x-icon" }, { "avif", "image/avif" },
    { "bmp", "image/bmp" }, { "mp4", "video/mp4" }, { "m4v", "video/mp4" }, { "mov", "video/quicktime" },
    { "webm", "video/webm" }, { "mkv", "video/x-matroska" }, { "mp3", "audio/mpeg" }, { "m4a", "audio/mp4" },
    { "aac", "audio/aac" }, { "wav", "audio/wav" }, { "ogg", "audio/ogg" }, { "flac", "audio/flac" },
    { "woff", "font/woff" }, { "woff2", "font/woff2" }, { "ttf", "font/ttf" }, { "vtt", "text/vtt" },
    { "srt", "application/x-subrip" },
} };

std::string_view sniff(std::string_view bytes)
{
    if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (bytes.starts_with("\xff\xd8\xff"))
        return "image/jpeg";
    if (bytes.starts_with("GIF8"))
        return "image/gif";
    // The size test must come before substr, which throws when its start lies past the end. Other
    // RIFF files, such as WAV, fall through to the generic type.
    if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp")
        return "video/mp4";
    if (bytes.starts_with("\x1a\x45\xdf\xa3"))
        return "video/webm";
    if (bytes.starts_with("ID3"))
        return "audio/mpeg";
    return "application/octet-stream";
}

}

std::string_view mime_type(std::string_view file_name, std::string_view leading_bytes)
{
    auto slash = file_name.rfind('/');
    auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    // A name that ends in its dot has no extension, while a bare ".png" counts as one.
    if (auto dot = base.rfind('.'); dot != std::string_view::npos && dot + 1 < base.size()) {
        auto extension = ascii_lower(base.substr(dot + 1));
        for (auto const& [known, type] : by_extension) {
            if (known == extension)
                return type;
        }
    }
    return sniff(leading_bytes);
}

std::optional<std::string_view> extension_for_type(std::string_view type)
{
    for (auto const& [extension, known] : by_extension) {
        if (known == type)
            return extension;
    }
    return std::nullopt;
}

}
