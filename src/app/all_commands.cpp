/*
 * Builds the program's command table by passing one table through each subsystem's add function in
 * turn, then returns the filled table by value.
 */
#include "app/all_commands.hpp"

#include "generation/commands.hpp"
#include "library/commands.hpp"
#include "shell/commands.hpp"
#include "studio/commands.hpp"
#include "trends/commands.hpp"
#include "video/commands.hpp"

namespace tess {

CommandTable all_commands()
{
    CommandTable table;
    add_shell_commands(table);
    add_library_commands(table);
    add_generation_commands(table);
    add_studio_commands(table);
    add_trends_commands(table);
    add_video_commands(table);
    return table;
}

}
