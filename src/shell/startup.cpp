/*
 * Builds the application context on a thread of its own, then runs the shell with it on the
 * calling thread. run_startup turns a failure of either step into a message on stderr and status
 * 101. The separate hook prepares the data directory and migrates older data; its failures are
 * reported but stop nothing.
 */
#include "shell/startup.hpp"

#include <cstdio>
#include <optional>
#include <pthread.h>
#include <regex>

#include "shell/app_config.hpp"
#include "shell/app_paths.hpp"
#include "shell/legacy_migration.hpp"

namespace tess {

namespace {

// Linux allows 15 characters for a thread name; a longer one is rejected and the thread keeps its
// old name.
constexpr char const* context_thread_name = "app-context";

void report_fatal(char const* thread, std::string const& message)
{
    std::fprintf(stderr, "fatal error in thread '%s': %s\n", thread, message.c_str());
}

// Lives on run_startup's stack while the thread writes to it, so the join must come before that
// function returns.
struct ContextJob {
    StartupSteps const& steps;
    std::optional<std::expected<GeneratedContext, std::string>> result;
};

void* build_on_thread(void* raw)
{
    auto& job = *static_cast<ContextJob*>(raw);
    ::pthread_setname_np(::pthread_self(), context_thread_name);
    job.result = job.steps.build_context();
    return nullptr;
}

}

std::expected<GeneratedContext, std::string> build_generated_context(std::span<EmbeddedFile const> page_files)
{
    // Three numbers without leading zeros: "1.2.3" matches, "01.2.3" and "1.2.3-rc1" do not.
    static std::regex const semantic_version(R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)$)");
    if (!std::regex_match(std::string(app_config::version), semantic_version))
        return std::unexpected("invalid version " + std::string(app_config::version));
    if (app_config::window_label.empty())
        return std::unexpected(std::string("invalid window label"));
    return GeneratedContext { page_files };
}

int run_startup(StartupSteps const& steps)
{
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    // std::thread has no way to set a stack size, hence pthreads. An error here skips the creation
    // and shares its report below.
    int error = ::pthread_attr_setstacksize(&attributes, steps.context_stack_size);
    ContextJob job { steps, std::nullopt };
    pthread_t thread;
    if (error == 0)
        error = ::pthread_create(&thread, &attributes, build_on_thread, &job);
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        report_fatal("main", "unable to create thread with 8MiB stack: " + os_error_text(error));
        return 101;
    }
    ::pthread_join(thread, nullptr);
    // After the join the result can be read without a lock.
    if (!job.result || !*job.result) {
        report_fatal(context_thread_name, job.result ? job.result->error() : "no context");
        std::fputs("the generated application context failed during its creation\n", stderr);
        return 101;
    }
    auto ran = steps.run_shell(**job.result);
    if (!ran) {
        report_fatal("main", "error while running Tessellarium desktop: " + ran.error());
        return 101;
    }
    return 0;
}

void run_startup_hook(platform::PathResolver const& paths)
{
    // A data directory that an older run left open to others
    // becomes owner-only before anything more is written into it (see decisions.md: owner-only-files).
    if (auto data_dir = paths.app_data_dir()) {
        if (auto made = create_private_dir(*data_dir); !made)
            std::fprintf(stderr, "Tessellarium app data directory is not owner-only: %s\n", made.error().text().c_str());
    }
    // Runs even if the directory step above failed.
    auto migrated = migrate_legacy_app_data(paths, platform::legacy_application_identifier);
    if (!migrated)
        std::fprintf(stderr, "Tessellarium legacy app data migration failed: %s\n", migrated.error().text().c_str());
}

}
