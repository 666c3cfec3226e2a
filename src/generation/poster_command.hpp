#pragma once

#include "shell/command_table.hpp"

namespace tess {

// generate_poster: one turn of the poster planning conversation and, when
// the plan asks for one, its image (left at the gateway).
CommandReply generate_poster_command(CommandArgs const&, CommandContext const&);

}
