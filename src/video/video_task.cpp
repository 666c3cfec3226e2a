/*
 * Builds the JSON records of downloaded videos and finds the downloaded file in yt-dlp's output.
 * Both kinds of record go through one builder, so they have the same keys in the same order and
 * both read as completed. The poll handler answers from the task id and the clock alone, without
 * looking a task up.
 */
#include "video/video_task.hpp"

#include <sys/stat.h>

#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "video/video_commands.hpp"

namespace tess {

namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson task_record(std::string const& id, std::string_view url, std::string const& title,
    std::string const& filename, std::string const& download_url, std::string const& download_dir,
    std::string const& time_id)
{
    // Ordered JSON keeps insertion order, so the order of these assignments is the order of the
    // keys in the text.
    OrderedJson task;
    task["id"] = id;
    task["url"] = url;
    task["status"] = "completed";
    task["title"] = title;
    task["filename"] = filename;
    task["downloadUrl"] = download_url;
    task["downloadDir"] = download_dir;
    task["error"] = nullptr;
    task["progress"] = 1.0;
    task["createdAt"] = time_id;
    task["updatedAt"] = time_id;
    return task;
}

bool names_regular_file(std::filesystem::path const& path)
{
    // stat follows symbolic links, so a link to a regular file counts as one.
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}

std::optional<std::filesystem::path> downloaded_file_from_output(std::string_view output)
{
    // Each pass takes the last line and cuts output before its newline: "a\nb\n" yields an empty
    // line, then "b", then "a". Output shrinks every time, so the loop ends.
    while (!output.empty()) {
        auto start = output.rfind('\n', output.size() - 1);
        auto line = start == std::string_view::npos ? output : output.substr(start + 1);
        output = start == std::string_view::npos ? std::string_view {} : output.substr(0, start);
        auto trimmed = trim_white_space(line);
        if (!trimmed.empty() && names_regular_file(std::filesystem::path(trimmed)))
            return std::filesystem::path(trimmed);
    }
    return std::nullopt;
}

OrderedJson task_from_file(std::string_view link, std::filesystem::path const& file, std::string const& time_id)
{
    auto name = file.filename().string();
    // A path ending in "/" has an empty filename. The name is replaced as a whole when unusable,
    // while the paths below keep their valid parts and only have bad bytes replaced.
    if (name.empty() || !is_valid_utf8(name))
        name = "video.mp4";
    auto parent = file.parent_path();
    return task_record("local-" + time_id, link, name, name, to_valid_utf8(file.string()),
        parent.empty() ? "" : to_valid_utf8(parent.string()), time_id);
}

OrderedJson placeholder_task(std::string const& task_id, std::string const& time_id)
{
    return task_record(task_id, "", "Local download", "video", "", "", time_id);
}

CommandReply get_video_task(CommandArgs const& args, CommandContext const& context)
{
    auto task_id = TRY(args.required_text("taskId"));
    return ordered_value(placeholder_task(task_id, now_id(context.clock.now())));
}

}
