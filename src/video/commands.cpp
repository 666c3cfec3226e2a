#include "shell/command_table.hpp"

namespace tess {

void add_video_commands(CommandTable&)
{
}

}
