#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_args.hpp"
#include "shell/command_table.hpp"

namespace tess {

// The answer the page receives: the command's JSON, or a rejection text.
using CommandAnswer = std::expected<nlohmann::json, std::string>;
using Responder = std::function<void(CommandAnswer)>;
// Runs a closure on the thread that owns the page (the GTK main loop).
using MainThreadPoster = std::function<void(std::function<void()>)>;

// Looks commands up by exact name, runs main-thread commands at once and
// task commands on the pool, and answers every call exactly once. No
// exception escapes a command.
class Dispatcher {
public:
    Dispatcher(CommandTable table, CommandContext const& context, MainThreadPoster post_to_main);

    // False (and no answer) when the name is unknown.
    bool dispatch(CommandArgs args, Responder respond) const;
    // dispatch, answering an unknown name with the not-found text.
    void invoke(CommandArgs args, Responder respond) const;

private:
    CommandTable m_table;
    CommandContext const& m_context;
    MainThreadPoster m_post_to_main;
};

std::string command_not_found_text(std::string_view name);

}
