#pragma once

#include <filesystem>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

// Where the application keeps its data and finds its bundled resources.
class PathResolver {
public:
    virtual ~PathResolver() = default;
    // The per-user data directory of the application; fails with
    // "unknown path" when the platform gives none. Creates nothing.
    virtual Result<std::filesystem::path> app_data_dir() const = 0;
    // The directory the bundled resources (tools, icons) are installed in.
    virtual std::filesystem::path resource_dir() const = 0;
};

// The platform's own resolver for the application `identifier`.
class SystemPathResolver final : public PathResolver {
public:
    SystemPathResolver(std::string identifier, std::filesystem::path resource_dir);
    Result<std::filesystem::path> app_data_dir() const override;
    std::filesystem::path resource_dir() const override { return m_resource_dir; }

private:
    std::string m_identifier;
    std::filesystem::path m_resource_dir;
};

// A resolver with fixed answers, for tests and tools.
class FixedPathResolver final : public PathResolver {
public:
    FixedPathResolver(std::filesystem::path data_dir, std::filesystem::path resource_dir)
        : m_data_dir(std::move(data_dir))
        , m_resource_dir(std::move(resource_dir))
    {
    }
    Result<std::filesystem::path> app_data_dir() const override;
    std::filesystem::path resource_dir() const override { return m_resource_dir; }

private:
    std::filesystem::path m_data_dir;
    std::filesystem::path m_resource_dir;
};

// The data directory's own identifier and the one of the older installation.
inline constexpr char const* application_identifier = "app.tessellarium.desktop";
inline constexpr char const* legacy_application_identifier = "com.tessellarium.desktop";

// Name of the build's platform: operating system, architecture and the
// folder of bundled tools.
std::string_view os_name();
std::string_view arch_name();
std::string_view tools_platform_key();

}
