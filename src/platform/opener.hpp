#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

// Opens paths and links with the system's default application, without
// waiting for it.
class Opener {
public:
    virtual ~Opener() = default;
    // Fails with the system's text when the path does not exist.
    virtual Result<void> open_path(std::filesystem::path const&) const = 0;
    virtual Result<void> open_url(std::string const&) const = 0;
};

// Hands the target to xdg-open, started with an argument list.
class SystemOpener final : public Opener {
public:
    Result<void> open_path(std::filesystem::path const&) const override;
    Result<void> open_url(std::string const&) const override;
};

// Records what it was asked to open; for tests and headless tools.
class RecordingOpener final : public Opener {
public:
    Result<void> open_path(std::filesystem::path const&) const override;
    Result<void> open_url(std::string const&) const override;
    std::vector<std::string> opened() const;

private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_opened;
};

}
