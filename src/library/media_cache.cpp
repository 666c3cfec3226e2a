/*
 * Decides whether a local path belongs to the managed cache and turns stored media references into
 * local paths. Path and root are both made canonical first, so symbolic links and ".." are
 * resolved before components are compared. The translation checks neither existence nor location;
 * its result still has to go through the path checks.
 */
#include "library/media_cache.hpp"

#include <algorithm>
#include <sys/stat.h>

#include "base/file_kind.hpp"
#include "base/percent_encoding.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "shell/app_paths.hpp"

namespace tess {

namespace {

// The error_code form reports a missing file as none instead of throwing.
std::optional<std::filesystem::path> resolve(std::filesystem::path const& path)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

bool starts_with_components(std::filesystem::path const& path, std::filesystem::path const& root)
{
    // Inside means the root runs out first: "/c/up" against "/c/up/a.png" does, and so does the
    // root against itself.
    auto [root_end, path_at] = std::ranges::mismatch(root, path);
    return root_end == root.end();
}

}

Result<std::vector<std::filesystem::path>> managed_cache_roots(CommandContext const& context)
{
    auto uploads = TRY(uploads_root(context));
    auto downloads = TRY(download_root(context));
    return std::vector<std::filesystem::path> { std::move(uploads), std::move(downloads) };
}

bool is_managed_cache_path(std::filesystem::path const& path, std::span<std::filesystem::path const> roots)
{
    auto resolved = resolve(path);
    if (!resolved)
        return false;
    return std::ranges::any_of(roots, [&](auto const& root) {
        // A root that cannot be resolved matches nothing, and the others are still tried.
        auto resolved_root = resolve(root);
        return resolved_root && starts_with_components(*resolved, *resolved_root);
    });
}

bool is_managed_cache_file(std::filesystem::path const& path, std::span<std::filesystem::path const> roots)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && is_regular_file_with_one_name(info) && is_managed_cache_path(path, roots);
}

std::optional<std::filesystem::path> local_path_from_media_url(std::string_view text)
{
    auto trimmed = trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    if (is_web_url(trimmed) || trimmed.starts_with("data:"))
        return std::nullopt;
    auto url = parse_url(trimmed);
    if (!url) {
        // A plain path has no scheme to parse, so "/a/b.png" is recognised here.
        if (trimmed.starts_with('/'))
            return std::filesystem::path(std::string(trimmed));
        return std::nullopt;
    }
    if (url->scheme == "asset") {
        auto path = percent_decode_url_path(url->path);
        if (path.empty())
            return std::nullopt;
        return std::filesystem::path(path);
    }
    // Decoded bytes are kept even when they are not valid UTF-8, since file names may hold them;
    // the asset branch replaces them.
    if (url->scheme == "file" && url->host.empty())
        return std::filesystem::path(percent_decode_lenient(url->path));
    return std::nullopt;
}

std::string percent_decode_url_path(std::string_view text)
{
    return to_valid_utf8(percent_decode_lenient(text));
}

}
