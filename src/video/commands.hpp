#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Adds the rows of the video commands to the table.
void add_video_commands(CommandTable&);

}
