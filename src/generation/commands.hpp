#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Adds the rows of the generation commands to the table.
void add_generation_commands(CommandTable&);

}
