/*
 * Checks a local path with stat, then starts xdg-open for it or, in the recording class, appends
 * it to a list; links skip the check. Failures come back as io_error values with the system's
 * text. Success means only that xdg-open was started, not that it opened the target.
 */
#include "platform/opener.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace tess::platform {

namespace {

Result<void> spawn_detached(std::string const& target)
{
    // Nobody waits for the opened application; a detached thread reaps
    // xdg-open so it leaves no zombie.
    char const* argv[] = { "xdg-open", target.c_str(), nullptr };
    pid_t pid;
    // posix_spawnp returns its error number instead of setting errno, so the text below is made
    // from the result.
    int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (error != 0)
        return std::unexpected(DesktopToolError::io_error(os_error_text(error)));
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return {};
}

Result<void> check_exists(std::filesystem::path const& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::unexpected(DesktopToolError::io_error(os_error_text(errno)));
    return {};
}

}

Result<void> SystemOpener::open_path(std::filesystem::path const& path) const
{
    // The exit status of xdg-open is dropped, so a missing path has to be caught before the spawn
    // to be reported.
    if (auto exists = check_exists(path); !exists)
        return exists;
    return spawn_detached(path.string());
}

Result<void> SystemOpener::open_url(std::string const& url) const
{
    return spawn_detached(url);
}

Result<void> RecordingOpener::open_path(std::filesystem::path const& path) const
{
    if (auto exists = check_exists(path); !exists)
        return exists;
    std::lock_guard lock(m_mutex);
    m_opened.push_back(path.string());
    return {};
}

Result<void> RecordingOpener::open_url(std::string const& url) const
{
    std::lock_guard lock(m_mutex);
    m_opened.push_back(url);
    return {};
}

std::vector<std::string> RecordingOpener::opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

}
