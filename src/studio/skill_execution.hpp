#pragma once

#include "shell/command_table.hpp"

namespace tess {

// execute_skill: forwards the page's skill request to the gateway and
// answers the gateway's JSON as it came.
CommandReply execute_skill_command(CommandArgs const&, CommandContext const&);
// get_gateway_base: the project base the skill calls go to (no secret), for
// the page's own call when the command answered nothing usable.
CommandReply get_gateway_base_command(CommandArgs const&, CommandContext const&);

}
