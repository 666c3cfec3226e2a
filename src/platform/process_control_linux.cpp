#include "platform/process_control.hpp"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>

extern char** environ;

namespace tess::platform {

// Ends at once, like closing the window: running tasks are not waited for.
void SystemProcessControl::exit(int status) const
{
    std::fflush(nullptr);
    std::quick_exit(status);
}

Result<void> SystemProcessControl::restart() const
{
    char const* argv[] = { m_executable.c_str(), nullptr };
    m_before_restart();
    pid_t pid;
    int error = ::posix_spawn(&pid, m_executable.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (error != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(error));
    exit(0);
}

}
