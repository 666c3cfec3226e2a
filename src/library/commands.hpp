#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Adds the rows of the library commands to the table.
void add_library_commands(CommandTable&);

}
