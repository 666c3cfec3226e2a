/*
 * Swaps a file name's extension for the one that fits an image type, and returns the name
 * unchanged in every other case.
 */
#include "base/download_name.hpp"

#include <filesystem>

#include "base/mime_type.hpp"
#include "base/text.hpp"

namespace tess {

std::string name_for_type(std::string_view name, std::string_view type_text)
{
    // "image/png; charset=…" names its type before the parameters.
    auto const type = ascii_lower(trim_white_space(type_text.substr(0, type_text.find(';'))));
    std::filesystem::path file { std::string(name) };
    if (!type.starts_with("image/") || file.filename().empty() || mime_type(name, "") == type)
        return std::string(name);
    auto const extension = extension_for_type(type);
    if (!extension)
        return std::string(name);
    // Only the last extension is replaced, so "a.b.jpg" becomes "a.b.png" for a PNG; a name
    // without one gains it.
    file.replace_extension("." + std::string(*extension));
    return file.string();
}

}
