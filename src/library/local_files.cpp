#include "library/local_files.hpp"

#include "base/exclusive_file.hpp"
#include "base/percent_encoding.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "library/file_types.hpp"
#include "library/media_cache.hpp"
#include "shell/app_paths.hpp"

#include <sys/stat.h>

namespace tess {

namespace {

constexpr FieldRule upload_file_fields[] = {
    { "name", FieldType::text },
    { "bytes", FieldType::bytes },
};
constexpr RecordShape upload_file_request { "UploadFileRequest", upload_file_fields };

bool is_path_segment_byte(unsigned char c)
{
    if (c < 0x21 || c > 0x7e)
        return false;
    return std::string_view("\"#<>?`{}/%\\").find(static_cast<char>(c)) == std::string_view::npos;
}

Result<nlohmann::json> store_upload(CommandContext const& context, std::string const& name, std::string_view bytes)
{
    auto uploads = TRY(uploads_root(context));
    // Two uploads in the same millisecond both keep their bytes (see
    // decisions.md: no-overwrite).
    auto path = TRY(write_new_file(uploads, "upload-" + now_id(context.clock.now()), safe_extension(name), bytes));
    if (!path.is_absolute())
        return std::unexpected(DesktopToolError::io_error("invalid upload path"));
    return nlohmann::json { { "path", to_valid_utf8(path.string()) }, { "url", file_url_from_path(path) } };
}

// The text the page names, as a path: a file URL without a host is
// decoded, anything else is taken as it stands.
std::string path_from_open_text(std::string_view text)
{
    if (!text.starts_with("file://"))
        return std::string(text);
    auto url = parse_url(text);
    if (!url || !url->host.empty())
        return std::string(text);
    return percent_decode_url_path(url->path);
}

// Only regular files inside the two cache roots are opened; a directory, a
// program or a file elsewhere could launch something (see
// decisions.md: cache-roots-only).
Result<void> ensure_openable(CommandContext const& context, std::filesystem::path const& path)
{
    auto const& text = path.native();
    if (text.find_first_of("\r\n") != std::string::npos)
        return std::unexpected(DesktopToolError::io_error("refusing to open a path with a line break"));
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    auto roots = TRY(managed_cache_roots(context));
    if (!is_managed_cache_file(path, roots))
        return std::unexpected(DesktopToolError::io_error(
            "refusing to open " + to_valid_utf8(text) + ": only files inside the Tessellarium cache are opened"));
    return {};
}

Result<bool> open_cached_file(CommandContext const& context, std::string_view argument)
{
    auto text = trim_white_space(argument);
    if (text.empty())
        return false;
    // Web and web-view URLs have their own way on the page.
    if (is_web_url(text) || text.starts_with("asset:"))
        return false;
    std::filesystem::path path(path_from_open_text(text));
    TRY(ensure_openable(context, path));
    TRY(context.opener.open_path(path));
    return true;
}

}

std::string file_url_from_path(std::filesystem::path const& path)
{
    std::string url = "file://";
    for (auto const& component : path.relative_path())
        url += '/' + percent_encode(component.native(), is_path_segment_byte);
    return url;
}

CommandReply upload_file(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", upload_file_request));
    return TRY(store_upload(context, request.text("name"), args.upload_bytes()));
}

CommandReply open_file(CommandArgs const& args, CommandContext const& context)
{
    auto path = TRY(args.required_path_or_url("path"));
    return TRY(open_cached_file(context, path));
}

}
