#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "platform/path_resolver.hpp"
#include "shell/embedded_files.hpp"

namespace tess {

// The compiled-in configuration the shell runs with, checked once at start.
struct GeneratedContext {
    std::span<EmbeddedFile const> page_files;
};

// Checks the configuration's literals; a failure is a build fault.
std::expected<GeneratedContext, std::string> build_generated_context(std::span<EmbeddedFile const> page_files);

struct StartupSteps {
    // Runs on its own thread; a failure is reported and ends the process.
    std::function<std::expected<GeneratedContext, std::string>()> build_context;
    // Runs the shell on the calling thread until the window closes; a failure
    // comes back as the shell error's debug form.
    std::function<std::expected<void, std::string>(GeneratedContext const&)> run_shell;
    std::size_t context_stack_size { 8 * 1024 * 1024 };
};

// Builds the context on its own thread, then runs the shell. Answers the
// process's exit status: 0 when the window closed, 101 on a failure, whose
// report went to standard error.
int run_startup(StartupSteps const&);

// The hook the shell calls once the window stands: makes the data directory
// owner-only and migrates the older installation's data; a failure of either
// is one line on standard error, never fatal.
void run_startup_hook(platform::PathResolver const&);

}
