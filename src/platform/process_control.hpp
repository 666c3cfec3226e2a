#pragma once

#include <filesystem>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

// Ends or restarts the running program on the page's request.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    [[noreturn]] virtual void exit(int status) const = 0;
    // Starts a fresh instance of the program and ends this one; when the
    // start fails, answers why and this one runs on.
    virtual Result<void> restart() const = 0;
};

class SystemProcessControl final : public ProcessControl {
public:
    // Restarts run `executable`: the installed program's path, which after
    // an update holds the new program while this process still runs the old.
    explicit SystemProcessControl(std::filesystem::path executable)
        : m_executable(std::move(executable))
    {
    }

    [[noreturn]] void exit(int status) const override;
    Result<void> restart() const override;

private:
    std::filesystem::path m_executable;
};

// Set in the environment of a program started by a restart: it waits for
// the data folder's lock, which the program it replaces holds until it ends.
inline constexpr char const* restarted_variable = "TESSELLARIUM_RESTARTED";

}
