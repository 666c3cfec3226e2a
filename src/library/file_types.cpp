/*
 * Takes the extension from a path and looks it up, either to choose a storage extension or to find
 * a MIME type. Both lookups go through path_extension, lower-case its result and search a fixed
 * table, with a fallback when nothing matches. The tables differ: heic, heif, mkv and webm are
 * kept as extensions but have no MIME entry, so paths with them get "application/octet-stream".
 */
#include "library/file_types.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.hpp"

namespace tess {

namespace {

constexpr std::array<std::string_view, 19> kept_extensions = {
    "jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif", "mp3", "wav",
    "m4a", "aac", "ogg", "flac", "mp4", "m4v", "mov", "mkv", "webm",
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> mime_types = { {
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "png", "image/png" },
    { "gif", "image/gif" },
    { "bmp", "image/bmp" },
    { "webp", "image/webp" },
    { "mp3", "audio/mpeg" },
    { "wav", "audio/wav" },
    { "m4a", "audio/mp4" },
    { "aac", "audio/aac" },
    { "ogg", "audio/ogg" },
    { "flac", "audio/flac" },
    { "mp4", "video/mp4" },
    { "m4v", "video/mp4" },
    { "mov", "video/quicktime" },
} };

// Full Unicode lower-casing can only turn a non-ASCII text into one of the
// kept extensions through U+212A KELVIN SIGN, which lower-cases to "k".
std::string lower_for_extension(std::string_view text)
{
    std::string lowered;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text.substr(index).starts_with("\u212A")) {
            lowered += 'k';
            index += 2;
            continue;
        }
        char c = text[index];
        lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lowered;
}

}

std::optional<std::string_view> path_extension(std::string_view path)
{
    // A lone "/" is left as it is. "clips/a.mp4/" is cut to "clips/a.mp4", whose last component
    // gives "mp4".
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..")
        return std::nullopt;
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    // The result is a view into `path`, so the caller's text must outlive it. For "name." it is
    // empty, which matches neither table.
    return name.substr(dot + 1);
}

std::string safe_extension(std::string_view name_or_path)
{
    auto extension = path_extension(name_or_path);
    if (!extension)
        return "bin";
    auto lowered = lower_for_extension(*extension);
    if (std::ranges::find(kept_extensions, lowered) == kept_extensions.end())
        return "bin";
    return lowered;
}

std::string mime_type_for_path(std::string_view path)
{
    auto extension = path_extension(path);
    if (extension) {
        auto lowered = ascii_lower(*extension);
        auto found = std::ranges::find(mime_types, lowered, &std::pair<std::string_view, std::string_view>::first);
        if (found != mime_types.end())
            return std::string(found->second);
    }
    return "application/octet-stream";
}

}
