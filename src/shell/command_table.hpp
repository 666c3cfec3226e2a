#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/command_args.hpp"
#include "shell/command_context.hpp"

namespace tess {

enum class RunOn {
    main_thread, // runs inside the dispatch call, to its end
    task,        // runs on the task pool; the answer comes when it ends
};

using CommandReply = std::expected<nlohmann::json, CommandRejection>;
using CommandFunction = CommandReply (*)(CommandArgs const&, CommandContext const&);

struct Command {
    std::string_view name;
    RunOn run_on;
    CommandFunction function;
};

using CommandTable = std::vector<Command>;

}
