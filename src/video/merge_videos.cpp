#include <cmath>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/exclusive_file.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "library/media_cache.hpp"
#include "library/video_localisation.hpp"
#include "platform/child_process.hpp"
#include "shell/app_paths.hpp"
#include "shell/device_id.hpp"
#include "shell/record_reader.hpp"
#include "shell/task_pool.hpp"
#include "video/media_probe.hpp"
#include "video/tool_runner.hpp"
#include "video/video_commands.hpp"

namespace tess {

namespace {

using Path = std::filesystem::path;

constexpr FieldRule merge_request_fields[] = {
    { "urls", FieldType::path_or_url_list },
    { "replaces", FieldType::path_or_url, Presence::optional },
};
constexpr RecordShape merge_request_shape { "MergeVideosRequest", merge_request_fields };

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A local clip must be a regular file inside the cache roots, and no path
// may add a line (a directive) to the concat list (see
// decisions.md: cache-roots-only).
Result<Path> local_clip(Path const& path, std::vector<Path> const& roots)
{
    auto text = to_valid_utf8(path.string());
    if (has_line_break(path.string()))
        return std::unexpected(DesktopToolError::tool_failed("video path contains a line break: " + text));
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::unexpected(DesktopToolError::tool_failed("video file not found: " + text));
    if (!is_managed_cache_file(path, roots))
        return std::unexpected(DesktopToolError::tool_failed("video file is not in the app's cache folders: " + text));
    return path;
}

Result<Path> make_clip_local(CommandContext const& context, platform::HttpClient const& client, Path const& folder,
    std::vector<Path> const& roots, std::string_view raw, std::size_t index)
{
    auto text = std::string(trim_white_space(raw));
    if (auto path = local_path_from_media_url(text))
        return local_clip(*path, roots);
    if (is_web_url(text))
        return save_remote_video_to_local(client, context, folder, text, index);
    return std::unexpected(DesktopToolError::tool_failed("unsupported video url for client preview merge"));
}

std::string concat_list_text(std::vector<Path> const& clips)
{
    std::string text;
    for (auto const& clip : clips) {
        if (!text.empty())
            text += '\n';
        text += "file '";
        for (char c : to_valid_utf8(clip.string())) {
            if (c == '\'')
                text += "'\\''";
            else
                text += c;
        }
        text += "'";
    }
    return text;
}

// One ffmpeg run that only reads the inputs' headers; it ends with an error
// because no output is named, and reports every input on standard error.
Result<std::vector<MediaInfo>> probe_clips(CommandContext const& context, Path const& ffmpeg,
    std::vector<Path> const& clips)
{
    std::vector<std::string> arguments { "-hide_banner" };
    for (auto const& clip : clips) {
        arguments.push_back("-i");
        arguments.push_back(clip.string());
    }
    auto output = TRY(platform::run_child_process(ffmpeg, arguments, context.tool_time_limit));
    if (output.end == platform::ChildProcessOutput::End::timed_out)
        return std::unexpected(DesktopToolError::tool_timeout());
    return media_info_from_ffmpeg_report(output.standard_error);
}

// A stream copy is sound only for clips of one codec, pixel format, size,
// frame rate and audio layout: ffmpeg copies other clips without an error
// into a file that is broken or silently short.
bool clips_match(std::vector<MediaInfo> const& infos, std::size_t clip_count)
{
    if (infos.size() != clip_count || !infos.front().video_key)
        return false;
    for (auto const& info : infos) {
        if (info.video_key != infos.front().video_key || info.audio_key != infos.front().audio_key)
            return false;
    }
    return true;
}

std::optional<double> total_duration(std::vector<MediaInfo> const& infos)
{
    double total = 0;
    for (auto const& info : infos) {
        if (!info.duration_seconds)
            return std::nullopt;
        total += *info.duration_seconds;
    }
    return total;
}

std::string seconds_text(double seconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", seconds);
    return buffer;
}

// ffmpeg's progress says how much it wrote; a merge that lost a clip is
// an error, never a preview.
Result<void> check_duration(std::string const& report, std::optional<double> expected)
{
    auto written = last_progress_seconds(report);
    if (!expected || !written)
        return {};
    double tolerance = std::max(0.5, 0.02 * *expected);
    if (std::abs(*written - *expected) <= tolerance)
        return {};
    return std::unexpected(DesktopToolError::tool_failed("merged video lasts " + seconds_text(*written)
        + " s instead of " + seconds_text(*expected) + " s"));
}

Result<void> run_merge(CommandContext const& context, Path const& ffmpeg, std::vector<std::string> const& arguments,
    std::optional<double> expected)
{
    auto output = TRY(run_tool_capturing(context, ffmpeg, arguments));
    return check_duration(output.standard_error, expected);
}

std::vector<std::string> concat_arguments(Path const& list, std::vector<std::string> codec_arguments, Path const& out)
{
    std::vector<std::string> arguments { "-y", "-f", "concat", "-safe", "0", "-i", list.string() };
    arguments.insert(arguments.end(), codec_arguments.begin(), codec_arguments.end());
    arguments.push_back(out.string());
    return arguments;
}

std::vector<std::string> const reencode_codec_arguments {
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart",
};

// Clips that differ are each decoded on their own and scaled, padded and
// timed to the first clip's picture before they are joined; a clip without
// sound gets silence when others have sound.
std::vector<std::string> filter_arguments(std::vector<Path> const& clips, std::vector<MediaInfo> const& infos,
    Path const& out)
{
    int width = 1280;
    int height = 720;
    double rate = 30;
    if (!infos.empty() && infos.front().width > 0) {
        width = infos.front().width / 2 * 2;
        height = infos.front().height / 2 * 2;
    }
    if (!infos.empty() && infos.front().frames_per_second)
        rate = *infos.front().frames_per_second;
    bool with_audio = false;
    for (auto const& info : infos)
        with_audio = with_audio || info.audio_key.has_value();

    std::vector<std::string> arguments { "-y", "-hide_banner" };
    for (auto const& clip : clips) {
        arguments.push_back("-i");
        arguments.push_back(clip.string());
    }
    auto size = std::to_string(width) + ":" + std::to_string(height);
    std::string graph;
    std::string joined;
    for (std::size_t index = 0; index < clips.size(); ++index) {
        auto number = std::to_string(index);
        graph += "[" + number + ":v:0]scale=" + size + ":force_original_aspect_ratio=decrease,pad=" + size
            + ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=" + seconds_text(rate) + ",format=yuv420p[v" + number + "];";
        joined += "[v" + number + "]";
        if (!with_audio)
            continue;
        bool has_audio = index < infos.size() && infos[index].audio_key;
        double duration = index < infos.size() ? infos[index].duration_seconds.value_or(0) : 0;
        if (has_audio)
            graph += "[" + number + ":a:0]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[a" + number + "];";
        else
            graph += "anullsrc=r=48000:cl=stereo,atrim=duration=" + seconds_text(duration) + "[a" + number + "];";
        joined += "[a" + number + "]";
    }
    graph += joined + "concat=n=" + std::to_string(clips.size()) + ":v=1:a=" + (with_audio ? "1" : "0") + "[v]"
        + (with_audio ? "[a]" : "");
    arguments.insert(arguments.end(), { "-filter_complex", graph, "-map", "[v]" });
    if (with_audio)
        arguments.insert(arguments.end(), { "-map", "[a]" });
    arguments.insert(arguments.end(), reencode_codec_arguments.begin(), reencode_codec_arguments.end());
    arguments.push_back(out.string());
    return arguments;
}

Result<void> merge_into(CommandContext const& context, Path const& ffmpeg, std::vector<Path> const& clips,
    Path const& list, Path const& out)
{
    // The probe runs beside the stream copy, which most merges (clips of one
    // model) keep; the copy counts only when the probe says the clips match.
    auto probed = std::make_shared<std::promise<Result<std::vector<MediaInfo>>>>();
    auto probe_result = probed->get_future();
    TRY(context.tasks.spawn([&context, ffmpeg, clips, probed] { probed->set_value(probe_clips(context, ffmpeg, clips)); }));
    auto copied = run_tool_capturing(context, ffmpeg, concat_arguments(list, { "-c", "copy" }, out));
    auto infos = TRY(probe_result.get());

    auto expected = infos.size() == clips.size() ? total_duration(infos) : std::nullopt;
    if (!clips_match(infos, clips.size()))
        return run_merge(context, ffmpeg, filter_arguments(clips, infos, out), expected);
    if (copied && check_duration(copied->standard_error, expected))
        return {};
    return run_merge(context, ffmpeg, concat_arguments(list, reencode_codec_arguments, out), expected);
}

constexpr std::string_view preview_prefix = "merged-preview-";

// A preview is named by its ordered inputs, so showing the same finished
// clips again reuses the file instead of writing another full-length copy.
Path preview_path(Path const& folder, std::string const& list_text)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fnv1a_64(list_text)));
    return folder / (std::string(preview_prefix) + digits + ".mp4");
}

bool is_reusable(Path const& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0 && !error;
}

// The preview the page showed before this one; nothing refers to it any more.
void remove_superseded(std::optional<std::string> const& replaces, Path const& kept, std::vector<Path> const& roots)
{
    if (!replaces)
        return;
    auto path = local_path_from_media_url(*replaces);
    if (!path || !path->filename().string().starts_with(preview_prefix) || !is_managed_cache_file(*path, roots))
        return;
    std::error_code error;
    if (!std::filesystem::equivalent(*path, kept, error))
        std::filesystem::remove(*path, error);
}

Result<Path> merge(CommandContext const& context, std::vector<std::string> const& urls)
{
    auto ffmpeg = TRY(bundled_tool(context, "ffmpeg"));
    auto folder = TRY(download_root(context));
    auto roots = TRY(managed_cache_roots(context));
    platform::HttpClient client({ .timeout = std::chrono::seconds(300), .connect_to = context.http_connect_to });

    std::vector<Path> clips;
    for (std::size_t index = 0; index < urls.size(); ++index) {
        auto clip = TRY(make_clip_local(context, client, folder, roots, urls[index], index));
        clips.push_back(std::move(clip));
    }
    if (clips.empty())
        return std::unexpected(DesktopToolError::tool_failed("no videos to merge"));
    if (clips.size() == 1)
        return clips.front();

    auto list_text = concat_list_text(clips);
    auto preview = preview_path(folder, list_text);
    if (is_reusable(preview))
        return preview;
    auto time_id = now_id(context.clock.now());
    auto list = TRY(write_new_file(folder, "merge-" + time_id, "txt", list_text));
    // The output name is taken exclusively before ffmpeg writes into it, so
    // a merge in the same millisecond gets another one (see
    // decisions.md: no-overwrite).
    auto reserved = TRY(NewFile::create_exclusive(folder, "merged-preview-" + time_id, "mp4"));
    auto out = TRY(std::move(reserved).keep());
    auto merged = merge_into(context, ffmpeg, clips, list, out);
    std::error_code error;
    // The list serves this merge only; left behind, one per merge would pile up in the cache.
    std::filesystem::remove(list, error);
    if (!merged) {
        std::filesystem::remove(out, error);
        return std::unexpected(merged.error());
    }
    // Only a whole merge gets the preview's name. A merge of the same inputs
    // that finished meanwhile wrote the same picture, so replacing it loses
    // nothing.
    std::filesystem::rename(out, preview, error);
    if (error) {
        std::filesystem::remove(out, error);
        return std::unexpected(DesktopToolError::io_error("cannot name the merged preview: " + error.message()));
    }
    return preview;
}

}

CommandReply merge_videos(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", merge_request_shape));
    auto path = TRY(merge(context, request.text_list("urls")));
    remove_superseded(request.optional_text("replaces"), path, TRY(managed_cache_roots(context)));
    auto text = to_valid_utf8(path.string());
    nlohmann::ordered_json answer;
    answer["path"] = text;
    answer["url"] = text;
    return nlohmann::json(answer);
}

}
