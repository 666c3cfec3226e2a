#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tess {

// The one error every command and fallible helper answers. Its text is at
// once what is displayed, logged and sent to the page.
class [[nodiscard]] DesktopToolError {
public:
    enum class Kind {
        InvalidUrl,
        BundledToolMissing,
        ToolFailed,
        ToolTimeout,
        IoError,
        ConfigError,
        NetworkError,
    };

    static DesktopToolError invalid_url() { return { Kind::InvalidUrl, {} }; }
    static DesktopToolError bundled_tool_missing(std::string tool) { return { Kind::BundledToolMissing, std::move(tool) }; }
    static DesktopToolError tool_failed(std::string detail) { return { Kind::ToolFailed, std::move(detail) }; }
    static DesktopToolError tool_timeout() { return { Kind::ToolTimeout, {} }; }
    static DesktopToolError io_error(std::string detail) { return { Kind::IoError, std::move(detail) }; }
    // "<system description> (os error N)", the form every failed system call reports.
    static DesktopToolError io_error_from_errno(int error_number);
    static DesktopToolError config_error(std::string detail) { return { Kind::ConfigError, std::move(detail) }; }
    static DesktopToolError network_error(std::string detail) { return { Kind::NetworkError, std::move(detail) }; }

    Kind kind() const { return m_kind; }
    std::string const& detail() const { return m_detail; }
    // "network_error", "tool_failed", …: the prefix of the text.
    std::string_view kind_name() const;
    std::string text() const;

    bool operator==(DesktopToolError const&) const = default;

private:
    DesktopToolError(Kind kind, std::string detail)
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    std::string m_detail;
};

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

void to_json(nlohmann::json&, DesktopToolError const&);

template<typename T>
using Result = std::expected<T, DesktopToolError>;

}
