/*
 * Works out the data directory from the environment at each call, or from a fixed value, and gives
 * the platform's names as constants.
 */
#include "platform/path_resolver.hpp"

#include <cstdlib>

namespace tess::platform {

SystemPathResolver::SystemPathResolver(std::string identifier, std::filesystem::path resource_dir)
    : m_identifier(std::move(identifier))
    , m_resource_dir(std::move(resource_dir))
{
}

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>.
Result<std::filesystem::path> SystemPathResolver::app_data_dir() const
{
    // An empty or relative value is passed over, since it would make the folder depend on the
    // working directory; /data gives /data/<identifier>.
    if (char const* data_home = std::getenv("XDG_DATA_HOME"); data_home && data_home[0] == '/')
        return std::filesystem::path(data_home) / m_identifier;
    char const* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::unexpected(DesktopToolError::io_error("unknown path"));
    return std::filesystem::path(home) / ".local" / "share" / m_identifier;
}

Result<std::filesystem::path> FixedPathResolver::app_data_dir() const
{
    // An empty directory plays the platform that gives none, with the same error as above.
    if (m_data_dir.empty())
        return std::unexpected(DesktopToolError::io_error("unknown path"));
    return m_data_dir;
}

std::string_view os_name() { return "linux"; }
std::string_view arch_name() { return "x86_64"; }
std::string_view tools_platform_key() { return "linux-x86_64"; }

}
