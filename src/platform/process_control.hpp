#pragma once

#include <filesystem>
#include <functional>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

// Ends or restarts the running program on the page's request.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    [[noreturn]] virtual void exit(int status) const = 0;
    // Starts a fresh instance of the program and ends this one.
    virtual Result<void> restart() const = 0;
};

class SystemProcessControl final : public ProcessControl {
public:
    // Restarts run `executable`: the installed program's path, which after
    // an update holds the new program while this process still runs the old.
    // `before_restart` gives up what the new instance must take over.
    SystemProcessControl(std::filesystem::path executable, std::function<void()> before_restart)
        : m_executable(std::move(executable))
        , m_before_restart(std::move(before_restart))
    {
    }

    [[noreturn]] void exit(int status) const override;
    Result<void> restart() const override;

private:
    std::filesystem::path m_executable;
    std::function<void()> m_before_restart;
};

}
