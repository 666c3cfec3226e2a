#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Adds the rows of the shell commands to the table.
void add_shell_commands(CommandTable&);

}
