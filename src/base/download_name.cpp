#include "base/download_name.hpp"

#include <array>
#include <filesystem>

#include "base/text.hpp"

namespace tess {

namespace {

// Each image type's extensions; a renamed file takes the first.
struct ImageType {
    std::string_view mime_type;
    std::array<std::string_view, 2> extensions;
};

constexpr std::array<ImageType, 6> image_types { {
    { "image/png", { ".png", ".png" } },
    { "image/jpeg", { ".jpg", ".jpeg" } },
    { "image/webp", { ".webp", ".webp" } },
    { "image/gif", { ".gif", ".gif" } },
    { "image/avif", { ".avif", ".avif" } },
    { "image/bmp", { ".bmp", ".bmp" } },
} };

// "image/png; charset=…" names its type before the parameters.
std::string bare_type(std::string_view mime_type)
{
    return ascii_lower(trim_white_space(mime_type.substr(0, mime_type.find(';'))));
}

}

std::string name_for_type(std::string_view name, std::string_view mime_type)
{
    std::filesystem::path file { std::string(name) };
    if (file.filename().empty())
        return std::string(name);
    auto const type = bare_type(mime_type);
    for (auto const& known : image_types) {
        if (known.mime_type != type)
            continue;
        auto const extension = ascii_lower(file.extension().string());
        if (extension == known.extensions[0] || extension == known.extensions[1])
            return std::string(name);
        file.replace_extension(known.extensions[0]);
        return file.string();
    }
    return std::string(name);
}

}
