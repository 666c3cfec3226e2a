#include "shell/dispatcher.hpp"

#include <algorithm>
#include <memory>

#include "base/log_redaction.hpp"
#include "base/text.hpp"
#include "shell/event_log.hpp"
#include "shell/task_pool.hpp"

namespace tess {

namespace {

// How much of a failure's detail one log line keeps.
constexpr std::size_t logged_detail_chars = 2000;

// A command's exception becomes its error, never the process's end (see
// decisions.md: exceptions-at-boundary).
CommandReply run_guarded(Command const& command, CommandArgs const& args, CommandContext const& context)
{
    try {
        return command.function(args, context);
    } catch (std::exception const& error) {
        return std::unexpected(DesktopToolError::tool_failed(std::string("internal error: ") + error.what()));
    } catch (...) {
        return std::unexpected(DesktopToolError::tool_failed("internal error"));
    }
}

// The gateway credential a call carries, which its failure's log line masks
// (decisions.md: credential-stays-home).
std::string carried_access_key(nlohmann::json const& payload)
{
    if (!payload.is_object())
        return {};
    auto request = payload.find("request");
    if (request == payload.end() || !request->is_object())
        return {};
    auto key = request->find("accessKey");
    return key != request->end() && key->is_string() ? key->get<std::string>() : std::string();
}

// The rejection's text after its "kind:" prefix.
std::string_view rejection_detail(CommandRejection const& rejection)
{
    std::string_view text = rejection.text;
    if (text == rejection.kind)
        return {};
    if (text.starts_with(rejection.kind) && text.substr(rejection.kind.size()).starts_with(':'))
        text.remove_prefix(rejection.kind.size() + 1);
    return text;
}

// The page shows a short text for the kind; the technical detail goes to
// the event log, redacted before it is cut so that no cut keeps part of a
// secret.
void log_failure(CommandContext const& context, std::string_view command, CommandArgs const& args,
    CommandRejection const& rejection)
{
    auto access_key = carried_access_key(args.payload());
    auto detail = to_valid_utf8(redact_secrets(rejection_detail(rejection), access_key));
    log_event(context, "command.failed",
        { { "command", std::string(command) }, { "detail", std::string(take_code_points(detail, logged_detail_chars)) },
            { "kind", rejection.kind } },
        access_key);
}

CommandAnswer answer_of(Command const& command, CommandArgs const& args, CommandContext const& context)
{
    auto reply = run_guarded(command, args, context);
    if (reply)
        return std::move(*reply);
    log_failure(context, command.name, args, reply.error());
    return std::unexpected(std::move(reply.error().text));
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
        respond(answer_of(command, args, m_context));
        return true;
    }
    auto shared_args = std::make_shared<CommandArgs>(std::move(args));
    auto started = m_context.tasks.spawn([this, command, shared_args, respond]() mutable {
        auto answer = std::make_shared<CommandAnswer>(answer_of(command, *shared_args, m_context));
        m_post_to_main([respond = std::move(respond), answer] { respond(std::move(*answer)); });
    });
    if (!started)
        respond(std::unexpected(started.error().text()));
    return true;
}

void Dispatcher::invoke(CommandArgs args, Responder respond) const
{
    auto name = args.command();
    if (!dispatch(std::move(args), respond))
        respond(std::unexpected(command_not_found_text(name)));
}

}
