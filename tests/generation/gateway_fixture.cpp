/*
 * Runs commands against a temporary data directory and reads back the event log they write there,
 * one JSON object to a line.
 */
#include "gateway_fixture.hpp"

#include <future>
#include <sstream>

namespace tess::testing {

GatewayFixture::GatewayFixture(std::string settings_text, std::unique_ptr<platform::Clock> clock)
    : m_settings_text(std::move(settings_text))
    , m_paths(m_root.path() / "data", m_root.path() / "resources")
    , m_clock(std::move(clock))
    , m_context { m_paths, m_opener, *m_clock, m_tasks, m_settings_text }
{
    // Waits only a millisecond between polls, so video tests do not sit through real waiting
    // times.
    m_context.video_poll = { std::chrono::milliseconds(1), 120 };
}

CommandAnswer GatewayFixture::invoke(std::string const& name, nlohmann::json payload) const
{
    return invoke_command(m_context, name, std::move(payload));
}

std::string GatewayFixture::log_text() const
{
    return read_file(data_dir() / "tessellarium-desktop.log");
}

std::vector<nlohmann::json> GatewayFixture::log_lines() const
{
    std::vector<nlohmann::json> lines;
    std::istringstream text(log_text());
    // A line that is not JSON makes parse() throw and so fails the test. The line break at the end
    // of the log yields no extra empty line.
    for (std::string line; std::getline(text, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<std::string> events_of(std::vector<nlohmann::json> const& lines)
{
    std::vector<std::string> events;
    // at() throws when a line has no "event", rather than passing over it.
    for (auto const& line : lines)
        events.push_back(line.at("event").get<std::string>());
    return events;
}

nlohmann::json event_data(std::vector<nlohmann::json> const& lines, std::string const& event)
{
    for (auto const& line : lines) {
        if (line.at("event") == event)
            return line.at("data");
    }
    // Becomes a JSON null, which differs from any object a test compares it with.
    return nullptr;
}

}
