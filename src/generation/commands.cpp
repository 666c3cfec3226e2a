#include "shell/command_table.hpp"

namespace tess {

void add_generation_commands(CommandTable&)
{
}

}
