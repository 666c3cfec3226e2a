/*
 * Adapts the device identifier and debug log functions to the command signature and registers them
 * to run on the task pool, off the main thread.
 */
#include "shell/commands.hpp"
#include "base/try.hpp"
#include "shell/device_id.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

CommandReply get_device_id_command(CommandArgs const& args, CommandContext const& context)
{
    // Absent or null yields an empty optional, leaving the choice to get_device_id.
    auto preferred = TRY(args.optional_text("preferred"));
    return TRY(get_device_id(context, preferred));
}

CommandReply open_debug_log_command(CommandArgs const&, CommandContext const& context)
{
    return TRY(open_debug_log(context));
}

}

void add_shell_commands(CommandTable& table)
{
    table.push_back({ "get_device_id", RunOn::task, get_device_id_command });
    table.push_back({ "open_debug_log", RunOn::task, open_debug_log_command });
}

}
