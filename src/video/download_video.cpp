#include <nlohmann/json.hpp>

#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "shell/app_paths.hpp"
#include "video/share_link.hpp"
#include "video/tool_cookies.hpp"
#include "video/tool_runner.hpp"
#include "video/video_commands.hpp"
#include "video/video_platforms.hpp"
#include "video/video_task.hpp"

namespace tess {

namespace {

constexpr std::string_view default_format = "bestvideo+bestaudio/best";

// What a download may answer: the page opens the file with the system's
// default application, so a page that makes yt-dlp save a launcher or a
// web page must not get it opened.
constexpr std::string_view media_extensions[] = {
    "mp4", "m4v", "mov", "mkv", "webm", "flv", "3gp", "ts", "avi", "m4a", "mp3", "aac", "ogg", "opus", "flac", "wav",
};

bool has_media_extension(std::filesystem::path const& file)
{
    auto extension = ascii_lower(file.extension().string());
    for (auto allowed : media_extensions) {
        if (extension == "." + std::string(allowed))
            return true;
    }
    return false;
}

bool lies_inside(std::filesystem::path const& file, std::filesystem::path const& directory)
{
    std::error_code error;
    auto canonical_file = std::filesystem::canonical(file, error);
    if (error)
        return false;
    auto canonical_directory = std::filesystem::canonical(directory, error);
    if (error)
        return false;
    return canonical_file.parent_path() == canonical_directory;
}

// The file this run of yt-dlp wrote, as it printed it after moving it into
// place. Scanning the folder for the newest file would answer another
// download, a merge list or a leftover part file as this one.
Result<std::filesystem::path> downloaded_file(std::string const& output, std::filesystem::path const& folder)
{
    auto file = downloaded_file_from_output(output);
    if (!file || !lies_inside(*file, folder))
        return std::unexpected(DesktopToolError::tool_failed("download completed but no file found"));
    if (!has_media_extension(*file))
        return std::unexpected(DesktopToolError::tool_failed(
            "downloaded file is not a video: " + to_valid_utf8(file->filename().string())));
    return *file;
}

Result<nlohmann::ordered_json> download(CommandContext const& context, std::string const& text,
    std::optional<std::string> const& cookie, std::optional<std::string> const& format)
{
    auto link = TRY(normalize_video_tool_url(context, text, cookie));
    auto yt_dlp = TRY(bundled_tool(context, "yt-dlp"));
    auto ffmpeg = TRY(bundled_tool(context, "ffmpeg"));
    auto folder = TRY(download_root(context));

    std::vector<std::string> arguments {
        "--no-playlist",
        "--newline",
        "--ffmpeg-location",
        ffmpeg.parent_path().string(),
        "-f",
        format ? *format : std::string(default_format),
        "-o",
        (folder / "%(title).120B-%(id)s.%(ext)s").string(),
        "--print",
        "after_move:filepath",
    };
    append_yt_dlp_browser_headers(arguments, link);
    auto cookie_arguments = TRY(yt_dlp_cookie_arguments(context, link, cookie));
    arguments.insert(arguments.end(), cookie_arguments.arguments.begin(), cookie_arguments.arguments.end());
    arguments.push_back(link);
    auto output = TRY(run_tool_with_cleanup(context, yt_dlp, arguments, cookie_arguments.cookie_file));
    auto file = TRY(downloaded_file(output, folder));

    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["task"] = task_from_file(link, file, now_id(context.clock.now()));
    return answer;
}

}

CommandReply download_video(CommandArgs const& args, CommandContext const& context)
{
    auto url = TRY(args.required_path_or_url("url"));
    auto cookie = TRY(args.optional_text("cookie"));
    auto format = TRY(args.optional_text("format"));
    auto answer = TRY(download(context, url, cookie, format));
    return ordered_value(answer);
}

}
