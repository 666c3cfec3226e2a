#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Adds the rows of the trends commands to the table.
void add_trends_commands(CommandTable&);

}
