#pragma once

#include "shell/command_table.hpp"

namespace tess {

// execute_skill: forwards the page's skill request to the gateway and
// answers the gateway's JSON as it came.
CommandReply execute_skill_command(CommandArgs const&, CommandContext const&);

}
