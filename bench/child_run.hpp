#pragma once

// Runs a program in a process of its own, its output thrown away or kept in
// a file, and reports what it cost: wall time and the peak resident memory of that
// process alone (from wait4, so nothing of the bench's own is counted).

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "rounds.hpp"

namespace bench {

struct ChildRun {
    double milliseconds { 0 };
    // User and system time: what the run cost the machine, less swayed by
    // other load than the wall time.
    double cpu_milliseconds { 0 };
    long peak_kib { 0 };
    int exit_code { -1 };
    // The signal that ended it, or 0.
    int signal { 0 };
};

// Both output streams go to `output_path`; standard error stays the bench's
// own when the output is thrown away.
inline ChildRun run_child(std::vector<std::string> const& arguments, std::string const& output_path = {})
{
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int output = output_path.empty() ? ::open("/dev/null", O_WRONLY)
                                         : ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDOUT_FILENO);
        if (!output_path.empty())
            ::dup2(output, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.milliseconds = milliseconds_since(start);
    run.peak_kib = usage.ru_maxrss;
    run.cpu_milliseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

}
