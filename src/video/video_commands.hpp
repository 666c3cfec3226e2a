/*
 * Declares the four video command handlers, which share one signature: arguments and context in, a
 * reply out.
 */
#pragma once

#include "shell/command_table.hpp"

namespace tess {

CommandReply parse_video(CommandArgs const&, CommandContext const&);
CommandReply download_video(CommandArgs const&, CommandContext const&);
CommandReply get_video_task(CommandArgs const&, CommandContext const&);
CommandReply merge_videos(CommandArgs const&, CommandContext const&);

}
