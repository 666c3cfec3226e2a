/*
 * Builds the JSON answer for a video URL and adds a local path when the video could be copied. A
 * web URL goes to save_remote_video_to_local, which streams it into a temporary file and gives
 * that its final name only after the size check. An error from the copy ends in a log line, and
 * the answer still carries the URL.
 */
#include "library/video_localisation.hpp"

#include "base/desktop_tool_error.hpp"
#include "base/exclusive_file.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "library/file_types.hpp"
#include "library/streamed_download.hpp"
#include "platform/http_client.hpp"
#include "shell/app_paths.hpp"
#include "shell/command_context.hpp"
#include "shell/event_log.hpp"

namespace tess {

std::string media_extension_from_url(std::string_view text, std::string_view fallback)
{
    std::optional<std::string_view> extension;
    auto url = parse_url(text);
    if (url)
        extension = path_extension(url->path);
    // Also reached when the URL parses but its path gives no extension. Without a "?" the whole
    // text is examined.
    if (!url || !extension) {
        auto before_query = text.substr(0, text.find('?'));
        extension = path_extension(before_query);
    }
    if (!extension)
        return std::string(fallback);
    auto lowered = ascii_lower(*extension);
    if (lowered == "mp4" || lowered == "mov" || lowered == "m4v" || lowered == "mkv" || lowered == "webm")
        return lowered;
    return std::string(fallback);
}

Result<std::filesystem::path> save_remote_video_to_local(platform::HttpClient const& client,
    CommandContext const& context, std::filesystem::path const& directory, std::string const& url, std::size_t index)
{
    auto file = TRY(NewFile::create_temporary(directory));
    auto download = TRY(stream_into_file(client, url, file, max_remote_video_bytes));
    // stream_into_file reports a body over the cap as a success, so the truncated file must be
    // refused here, before it is given a name.
    if (download.too_large)
        return std::unexpected(platform::body_too_large(max_remote_video_bytes));
    auto stem = "merge-source-" + now_id(context.clock.now()) + "-" + std::to_string(index);
    return std::move(file).place_exclusive(directory, stem, media_extension_from_url(url, "mp4"));
}

nlohmann::json build_video_asset_result(CommandContext const& context, platform::HttpClient const& client,
    std::string const& url, std::optional<std::string> const& task_id, std::string const& video_prompt,
    std::string_view access_key)
{
    nlohmann::json answer = { { "url", url }, { "video_prompt", video_prompt } };
    if (task_id)
        answer["taskId"] = *task_id;
    if (!is_web_url(url))
        return answer;

    // The lambda gives TRY a Result to return through: a failure lands in `copied` instead of
    // leaving the outer function, which answers plain JSON.
    auto copied = [&]() -> Result<std::filesystem::path> {
        auto directory = TRY(download_root(context));
        return save_remote_video_to_local(client, context, directory, url, 0);
    }();
    if (!copied) {
        log_event(context, "video.asset.localize_failed", { { "error", copied.error().text() }, { "sourceUrl", url } },
            access_key);
        return answer;
    }
    // A Linux path may hold arbitrary bytes, but nlohmann::json by default throws when it dumps
    // invalid UTF-8.
    auto path = to_valid_utf8(copied->string());
    answer["path"] = path;
    log_event(context, "video.asset.localized", { { "path", path }, { "sourceUrl", url } }, access_key);
    return answer;
}

}
