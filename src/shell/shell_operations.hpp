#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/opener.hpp"
#include "platform/process_control.hpp"
#include "shell/dispatcher.hpp"
#include "shell/permissions.hpp"

namespace tess {

// What the shell's own operations act on.
struct ShellServices {
    platform::Opener const& opener;
    platform::ProcessControl const& process;
};

// Shell operations are addressed as "plugin:<group>|<name>"; every other
// name is one of the program's commands.
bool is_shell_operation(std::string_view name);

// Checks the operation against the permission table and runs it. Granted
// operations that this platform does not provide are refused with their own
// text, distinct from "not allowed".
CommandAnswer run_shell_operation(Caller const&, std::string_view operation, nlohmann::json const& args, ShellServices const&);

}
