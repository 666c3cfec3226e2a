#pragma once

#include <string>

namespace tess::testing {

struct CommandOutput {
    int status;
    std::string output;
};

// Runs a command line the test wrote itself and collects its standard
// output and exit status.
CommandOutput run_command(std::string const& command_line);

}
