#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

// How a child process run ended, with everything it wrote.
struct ChildProcessOutput {
    enum class End {
        exited,    // `exit_code` holds its status
        signaled,  // ended by a signal
        timed_out, // killed with its process group after the time limit
    };
    End end { End::exited };
    int exit_code { 0 };
    std::string standard_output;
    std::string standard_error;
};

// The most either output stream of a child may hold: a tool that writes
// more is ended and its run fails (see decisions.md: bounded-answers).
inline constexpr std::size_t max_child_output_bytes = 64 << 20;

// Starts `program` directly (no shell) with `arguments` as its argv after
// the program path, standard input on /dev/null and both output streams
// read to their end. The child leads a new process group so that the
// programs it starts itself end with it. Past `time_limit` the whole group
// is terminated, then killed, and the child is reaped before this returns:
// nothing it started can still write files afterwards.
// Failures to start the child or to read its pipes, and output past
// `max_child_output_bytes`, are "io_error:".
Result<ChildProcessOutput> run_child_process(std::filesystem::path const& program,
    std::vector<std::string> const& arguments, std::chrono::milliseconds time_limit);

}
