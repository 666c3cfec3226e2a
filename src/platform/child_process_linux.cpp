/*
 * Runs a tool with posix_spawn, collects its two output streams through pipes and then fetches its
 * exit status, all against one deadline. Reading comes before waiting, because a child blocked on
 * a full pipe would never exit. A timeout in either stage, or a failed read, goes through
 * end_process_group, which signals the whole group and reaps the child before the result is
 * returned.
 */
#include "platform/child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/try.hpp"
#include "base/unique_fd.hpp"

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child our
// environment.
extern char** environ;

namespace tess::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long a timed-out group gets to end on SIGTERM before SIGKILL.
constexpr auto termination_grace = std::chrono::seconds(1);

// Owns both ends, so an early return closes whatever is still open.
struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Close-on-exec, so that a child started by another thread at the same
// moment does not inherit our write end and keep this run's pipe open.
Result<Pipe> make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    return Pipe { UniqueFd(fds[0]), UniqueFd(fds[1]) };
}

// Pairs the init calls with their destroy calls on every return path. Copying is deleted because
// two owners would destroy the same objects twice.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(SpawnSetup const&) = delete;
    SpawnSetup& operator=(SpawnSetup const&) = delete;
};

Result<pid_t> spawn(std::filesystem::path const& program, std::vector<std::string> const& arguments,
    int output_fd, int error_fd)
{
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Descriptors made by dup2 do not carry close-on-exec, so the child keeps its standard streams
    // while the original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&setup.actions, output_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, error_fd, STDERR_FILENO);

    // A new process group led by the child; signals the application blocks
    // or ignores are reset so the tool behaves as from a terminal.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD })
        sigaddset(&defaults, signal);
    // Group 0 means a group numbered after the child's own pid, which is why end_process_group can
    // signal -pid.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &empty);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    // Each attribute set above is ignored unless its flag is given here.
    posix_spawnattr_setflags(&setup.attributes,
        POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    // argv needs writable char pointers, hence the copies. They must stay alive and unresized
    // until posix_spawn returns.
    std::vector<std::string> argument_copies = arguments;
    for (auto& argument : argument_copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns the error number itself; errno is not the place to look.
    int error = posix_spawn(&pid, program_text.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(error));
    return pid;
}

// Answers the wait status once the child has ended, or nothing at the deadline.
Result<std::optional<int>> wait_until(pid_t pid, Clock::time_point deadline)
{
    // waitpid has no time limit, so it is polled with pauses of 1, 2, 4, 8, 16 and then 20 ms, the
    // last one cut to the time left.
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        int status = 0;
        // Asked before the deadline is checked, so a child that has already ended is still
        // reported when the time is up.
        pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid)
            return status;
        if (result < 0 && errno != EINTR)
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
        auto now = Clock::now();
        if (now >= deadline)
            return std::optional<int> {};
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// The whole group goes, and the child is reaped, before the caller may
// delete files the tool was given (a cookie file the tool would otherwise
// write back on exit; see decisions.md: platform-cookies). Grandchildren run
// no more code after SIGKILL; init reaps them.
void end_process_group(pid_t pid)
{
    ::kill(-pid, SIGTERM);
    // SIGKILL follows whatever this answers, since grandchildren may ignore SIGTERM or outlast the
    // child.
    auto reaped = wait_until(pid, Clock::now() + termination_grace);
    ::kill(-pid, SIGKILL);
    // Only a child that outlived the grace period is still to be reaped. SIGKILL cannot be caught,
    // so this wait may block without a limit of its own.
    if (reaped && !*reaped) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }
}

enum class ReadEnd { finished, timed_out };

// Reads both pipes together: draining one to its end first could deadlock with a child that is
// blocked writing to the other.
Result<ReadEnd> read_both(UniqueFd& output, UniqueFd& error, std::string& output_text,
    std::string& error_text, Clock::time_point deadline)
{
    char buffer[65536];
    while (output.is_open() || error.is_open()) {
        pollfd fds[2];
        std::string* sinks[2];
        UniqueFd* owners[2];
        // The set is rebuilt from the open ends each round. Once output has closed, error moves to
        // slot 0, and the parallel arrays keep its text and owner matched.
        nfds_t count = 0;
        if (output.is_open()) {
            fds[count] = { output.get(), POLLIN, 0 };
            sinks[count] = &output_text;
            owners[count++] = &output;
        }
        if (error.is_open()) {
            fds[count] = { error.get(), POLLIN, 0 };
            sinks[count] = &error_text;
            owners[count++] = &error;
        }
        auto now = Clock::now();
        if (now >= deadline)
            return ReadEnd::timed_out;
        // Rounded up, because a remainder under 1 ms would otherwise become a zero timeout and
        // spin. The upper bound keeps the value within an int.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        int ready = ::poll(fds, count, static_cast<int>(std::min<std::int64_t>(wait.count(), 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
        }
        for (nfds_t index = 0; index < count; ++index) {
            // Any event leads to a read, including a hang-up without data, which then shows as end
            // of file.
            if (fds[index].revents == 0)
                continue;
            ssize_t got = ::read(fds[index].fd, buffer, sizeof buffer);
            if (got > 0) {
                // Checked before appending, so a stream of exactly the limit passes and the stored
                // text never exceeds it.
                if (sinks[index]->size() + static_cast<std::size_t>(got) > max_child_output_bytes)
                    return std::unexpected(DesktopToolError::io_error(
                        "tool output is larger than " + std::to_string(max_child_output_bytes) + " bytes"));
                sinks[index]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                // End of file comes only when every holder of the write end has closed it. A
                // grandchild that inherited the stream can therefore keep this loop going until
                // the deadline.
                owners[index]->reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                return std::unexpected(DesktopToolError::io_error_from_errno(errno));
            }
        }
    }
    return ReadEnd::finished;
}

}

Result<ChildProcessOutput> run_child_process(std::filesystem::path const& program,
    std::vector<std::string> const& arguments, std::chrono::milliseconds time_limit)
{
    auto deadline = Clock::now() + time_limit;
    auto output_pipe = TRY(make_pipe());
    auto error_pipe = TRY(make_pipe());
    auto pid = TRY(spawn(program, arguments, output_pipe.write_end.get(), error_pipe.write_end.get()));
    // Our copies of the write ends must go now, or the pipes would never reach end of file and
    // each run would last until its deadline.
    output_pipe.write_end.reset();
    error_pipe.write_end.reset();

    ChildProcessOutput result;
    auto read = read_both(output_pipe.read_end, error_pipe.read_end, result.standard_output,
        result.standard_error, deadline);
    if (!read || *read == ReadEnd::timed_out) {
        end_process_group(pid);
        if (!read)
            return std::unexpected(read.error());
        // Output read before the timeout stays in the result.
        result.end = ChildProcessOutput::End::timed_out;
        return result;
    }

    // A child can close both streams and keep running, so its exit is waited for separately,
    // within the time that remains.
    auto status = TRY(wait_until(pid, deadline));
    if (!status) {
        end_process_group(pid);
        result.end = ChildProcessOutput::End::timed_out;
        return result;
    }
    // Only a normal exit has an exit status; after a signal exit_code keeps its 0.
    if (WIFSIGNALED(*status)) {
        result.end = ChildProcessOutput::End::signaled;
    } else {
        result.end = ChildProcessOutput::End::exited;
        result.exit_code = WEXITSTATUS(*status);
    }
    return result;
}

}
