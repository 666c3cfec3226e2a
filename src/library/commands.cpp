#include "shell/command_table.hpp"

namespace tess {

void add_library_commands(CommandTable&)
{
}

}
