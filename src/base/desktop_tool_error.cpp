/*
 * Gives each error its text, built as the kind's name, a colon and the detail. For errno 2
 * io_error_from_errno leads to "io_error:No such file or directory (os error 2)".
 */
#include "base/desktop_tool_error.hpp"

#include <cstring>
#include <nlohmann/json.hpp>

namespace tess {

std::string os_error_text(int error_number)
{
    char buffer[256];
    // The GNU strerror_r may answer a static text instead of filling the buffer.
    char const* text = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

DesktopToolError DesktopToolError::io_error_from_errno(int error_number)
{
    return io_error(os_error_text(error_number));
}

std::string_view DesktopToolError::kind_name() const
{
    // Without a default label a compiler can warn about a kind that has no name here. The empty
    // return after the switch is reached only by a value outside the enumerators.
    switch (m_kind) {
    case Kind::InvalidUrl:
        return "invalid_url";
    case Kind::BundledToolMissing:
        return "bundled_tool_missing";
    case Kind::ToolFailed:
        return "tool_failed";
    case Kind::ToolTimeout:
        return "tool_timeout";
    case Kind::IoError:
        return "io_error";
    case Kind::ConfigError:
        return "config_error";
    case Kind::NetworkError:
        return "network_error";
    }
    return {};
}

std::string DesktopToolError::text() const
{
    // The two kinds without a detail are their name alone.
    if (m_kind == Kind::InvalidUrl || m_kind == Kind::ToolTimeout)
        return std::string(kind_name());
    return std::string(kind_name()) + ":" + m_detail;
}

void to_json(nlohmann::json& json, DesktopToolError const& error)
{
    // The JSON form is a plain string, not an object with kind and detail.
    json = error.text();
}

}
