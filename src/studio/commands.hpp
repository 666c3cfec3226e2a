#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Adds the rows of the studio commands to the table.
void add_studio_commands(CommandTable&);

}
