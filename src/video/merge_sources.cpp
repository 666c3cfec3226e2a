/*
 * Fetches one web clip of a merge and chooses its file extension. save_merge_source streams the
 * body to disk, checks for a write error and then the status, and gives the file its final name
 * last. merge_source_extension reads the URL's path through libcurl and falls back to plain text
 * cutting.
 */
#include "video/merge_sources.hpp"

#include <curl/curl.h>
#include <memory>

#include "shell/exclusive_file.hpp"
#include "shell/text.hpp"
#include "shell/time_text.hpp"
#include "shell/try.hpp"

namespace tess {

namespace {

std::string_view extension_of_path(std::string_view path)
{
    auto segment = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    auto dot = segment.rfind('.');
    // A name that only starts with a dot, such as ".mp4", counts as having no extension.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return segment.substr(dot + 1);
}

std::string url_path(std::string_view url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    char* raw = nullptr;
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK
        || curl_url_get(handle.get(), CURLUPART_PATH, &raw, 0) != CURLUE_OK || !raw)
        return {};
    // Copied before curl_free, because libcurl allocated the text and the caller must release it.
    std::string path(raw);
    curl_free(raw);
    return path;
}

}

std::string merge_source_extension(std::string_view url)
{
    auto path = url_path(url);
    auto extension = extension_of_path(path);
    if (extension.empty())
        extension = extension_of_path(url.substr(0, url.find('?')));
    auto lower = ascii_lower(extension);
    for (auto allowed : { "mp4", "mov", "m4v", "mkv", "webm" }) {
        if (lower == allowed)
            return lower;
    }
    return "mp4";
}

Result<std::filesystem::path> save_merge_source(CommandContext const& context, platform::HttpClient const& client,
    std::filesystem::path const& folder, std::string const& url, std::size_t index)
{
    auto file = TRY(NewFile::create_temporary(folder));
    std::optional<DesktopToolError> write_error;
    platform::HttpRequest request;
    request.url = url;
    auto response = TRY(client.send_streaming(request, [&](std::string_view chunk) {
        auto written = file.write(chunk);
        if (!written)
            write_error = written.error();
        return written.has_value();
    }));
    if (write_error)
        return std::unexpected(*write_error);
    // The body has already been streamed by now, so an error page may sit in the temporary file;
    // returning here keeps it from being placed as a clip.
    if (!response.is_success())
        return std::unexpected(DesktopToolError::network_error(
            "HTTP status " + std::to_string(response.status) + " for url (" + url + ")"));
    // The index keeps clips of one merge apart when their time ids are equal.
    auto stem = "merge-source-" + now_id(context.clock.now()) + "-" + std::to_string(index);
    return std::move(file).place_exclusive(folder, stem, merge_source_extension(url));
}

}
