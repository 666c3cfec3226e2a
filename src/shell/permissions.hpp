#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// Who calls a shell operation: the window's label and whether it shows the
// application's own page.
struct Caller {
    std::string window_label;
    bool local_page { false };
};

// Whether the one capability of the program lets `caller` run `operation`
// ("plugin:<group>|<name>") with these arguments. The program's own commands
// are not operations and never reach this check.
bool is_operation_allowed(Caller const&, std::string_view operation, nlohmann::json const& args);

}
