#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Every subsystem's rows: the one table the window, tess-invoke and the
// tests dispatch from.
CommandTable all_commands();

}
