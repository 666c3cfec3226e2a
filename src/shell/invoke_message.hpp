#pragma once

#include <expected>
#include <istream>
#include <string>
#include <string_view>

#include "shell/command_args.hpp"

namespace tess {

// The window's bridge, the browser tests' harness and tess-invoke read a
// call through these, so all three see the same arguments and refusals.
// Arguments nested deeper than max_json_depth and records with a field
// given twice are refused with the command's "invalid args" text, and
// upload_file's bytes go straight into a buffer. The snapshots
// of db_delete_history's request object are read as too_deep_value() when
// nested too deep, so a delete is never refused for them. The error is the text the caller
// answers.

// One call from the page: {"cmd": NAME, "args": {...}}, the name first.
std::expected<CommandArgs, std::string> read_invoke_message(std::string_view text);

// The arguments of a call to `command`, given on their own.
std::expected<CommandArgs, std::string> read_command_arguments(std::string command, std::string_view text);
std::expected<CommandArgs, std::string> read_command_arguments(std::string command, std::istream& text);

}
