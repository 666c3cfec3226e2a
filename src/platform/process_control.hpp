#pragma once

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
    [[noreturn]] void exit(int status) const override;
    Result<void> restart() const override;
};

}
