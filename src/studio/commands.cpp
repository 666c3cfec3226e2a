#include "shell/command_table.hpp"

namespace tess {

void add_studio_commands(CommandTable&)
{
}

}
