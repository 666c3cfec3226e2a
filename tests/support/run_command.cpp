/*
 * Runs a command line through the shell with popen and reads its output to the end before pclose
 * waits for the exit status.
 */
#include "support/run_command.hpp"

#include <cstdio>
#include <sys/wait.h>

namespace tess::testing {

CommandOutput run_command(std::string const& command_line)
{
    std::FILE* pipe = ::popen(command_line.c_str(), "r");
    if (!pipe)
        return { -1, {} };
    std::string output;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, read);
    int status = ::pclose(pipe);
    return { WEXITSTATUS(status), output };
}

}
