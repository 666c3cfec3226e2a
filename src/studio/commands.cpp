/*
 * Appends the rows for execute_skill and get_gateway_base to the command table, both marked
 * RunOn::task.
 */
#include "studio/commands.hpp"
#include "studio/skill_execution.hpp"

namespace tess {

void add_studio_commands(CommandTable& table)
{
    table.push_back({ "execute_skill", RunOn::task, execute_skill_command });
    table.push_back({ "get_gateway_base", RunOn::task, get_gateway_base_command });
}

}
