#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.hpp"
#include "platform/opener.hpp"
#include "platform/path_resolver.hpp"
#include "shell/command_context.hpp"
#include "shell/dispatcher.hpp"
#include "shell/task_pool.hpp"
#include "support/test_context.hpp"

namespace tess::testing {

// A command context around a temporary data directory whose settings point
// at a fake gateway; the clock may be fixed and video polling is quick.
class GatewayFixture {
public:
    explicit GatewayFixture(std::string settings_text,
        std::unique_ptr<platform::Clock> clock = std::make_unique<platform::SystemClock>());

    CommandContext& context() { return m_context; }
    std::filesystem::path data_dir() const { return m_root.path() / "data"; }

    // Runs one command through the real dispatcher and waits for its answer.
    CommandAnswer invoke(std::string const& name, nlohmann::json payload) const;

    // The event log's lines, parsed.
    std::vector<nlohmann::json> log_lines() const;
    std::string log_text() const;

private:
    TempDir m_root;
    std::string m_settings_text;
    platform::FixedPathResolver m_paths;
    platform::RecordingOpener m_opener;
    std::unique_ptr<platform::Clock> m_clock;
    mutable TaskPool m_tasks;
    CommandContext m_context;
};

// The events of the log lines, in order.
std::vector<std::string> events_of(std::vector<nlohmann::json> const& lines);
// The data of the first line with this event; null when none.
nlohmann::json event_data(std::vector<nlohmann::json> const& lines, std::string const& event);

}
