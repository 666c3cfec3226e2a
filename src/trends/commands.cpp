#include "shell/command_table.hpp"

namespace tess {

void add_trends_commands(CommandTable&)
{
}

}
