#include "platform/process_control.hpp"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tess::platform {

// Ends at once, like closing the window: running tasks are not waited for.
void SystemProcessControl::exit(int status) const
{
    std::fflush(nullptr);
    std::quick_exit(status);
}

// The new program is started before this one gives anything up: this one
// ends only once the start succeeded, and holds the data folder's lock until
// then, so a failed start leaves it running as it was.
Result<void> SystemProcessControl::restart() const
{
    char const* argv[] = { m_executable.c_str(), nullptr };
    std::string marker = std::string(restarted_variable) + "=1";
    std::string_view const name(marker.data(), marker.size() - 1);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (!std::string_view(*variable).starts_with(name))
            environment.push_back(*variable);
    }
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    pid_t pid;
    int error = ::posix_spawn(&pid, m_executable.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environment.data());
    if (error != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(error));
    exit(0);
}

}
