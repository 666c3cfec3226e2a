#include "shell/dispatcher.hpp"

#include <algorithm>
#include <memory>

#include "shell/task_pool.hpp"

namespace tess {

namespace {

// A command's exception becomes its error, never the process's end (see
// decisions.md: exceptions-at-boundary).
CommandAnswer run_guarded(Command const& command, CommandArgs const& args, CommandContext const& context)
{
    try {
        auto reply = command.function(args, context);
        if (!reply)
            return std::unexpected(std::move(reply.error().text));
        return std::move(*reply);
    } catch (std::exception const& error) {
        return std::unexpected(DesktopToolError::tool_failed(std::string("internal error: ") + error.what()).text());
    } catch (...) {
        return std::unexpected(DesktopToolError::tool_failed("internal error").text());
    }
}

}

std::string command_not_found_text(std::string_view name)
{
    return "Command " + std::string(name) + " not found";
}

Dispatcher::Dispatcher(CommandTable table, CommandContext const& context, MainThreadPoster post_to_main)
    : m_table(std::move(table))
    , m_context(context)
    , m_post_to_main(std::move(post_to_main))
{
}

bool Dispatcher::dispatch(CommandArgs args, Responder respond) const
{
    auto found = std::ranges::find(m_table, args.command(), &Command::name);
    if (found == m_table.end())
        return false;
    Command const command = *found;
    if (command.run_on == RunOn::main_thread) {
        respond(run_guarded(command, args, m_context));
        return true;
    }
    auto shared_args = std::make_shared<CommandArgs>(std::move(args));
    m_context.tasks.spawn([this, command, shared_args, respond = std::move(respond)]() mutable {
        auto answer = std::make_shared<CommandAnswer>(run_guarded(command, *shared_args, m_context));
        m_post_to_main([respond = std::move(respond), answer] { respond(std::move(*answer)); });
    });
    return true;
}

void Dispatcher::invoke(CommandArgs args, Responder respond) const
{
    auto name = args.command();
    if (!dispatch(std::move(args), respond))
        respond(std::unexpected(command_not_found_text(name)));
}

}
