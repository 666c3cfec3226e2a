/*
 * Appends the video command rows to the table, each pairing the name callers use with its handler
 * and RunOn::task.
 */
#include "video/commands.hpp"
#include "video/video_commands.hpp"

namespace tess {

void add_video_commands(CommandTable& table)
{
    table.push_back({ "parse_video", RunOn::task, parse_video });
    table.push_back({ "download_video", RunOn::task, download_video });
    table.push_back({ "get_video_task", RunOn::task, get_video_task });
    table.push_back({ "merge_videos", RunOn::task, merge_videos });
}

}
