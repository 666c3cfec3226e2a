#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// Appends {"data":…,"event":…,"ts":…} and a line feed to the event log in
// one write. Callers that only report progress ignore the result.
Result<void> append_log(CommandContext const&, std::string_view event, nlohmann::json const& data);

// Appends an event, every text of its data redacted first (see
// redact_secrets; `access_key` is masked); the command goes on when the log
// cannot be written.
void log_event(CommandContext const&, std::string_view event, nlohmann::json data, std::string_view access_key = {});

// Creates the log with a "log.created" line when it is missing, then opens
// it with the system's default application.
Result<bool> open_debug_log(CommandContext const&);

}
