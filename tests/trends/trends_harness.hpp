#pragma once

#include <string>

#include "shell/dispatcher.hpp"
#include "support/test_context.hpp"

namespace tess::testing {

// A TestContext whose commands read the given trend configuration instead
// of the compiled-in one, so no test reaches the public feeds.
class TrendsHarness {
public:
    TrendsHarness(std::string settings_text, std::string config_text)
        : m_test(std::move(settings_text))
        , m_config_text(std::move(config_text))
        , m_context(m_test.context())
    {
        m_context.trend_config_text = m_config_text;
    }

    CommandContext const& context() const { return m_context; }
    // For settings a test shortens, such as time limits.
    CommandContext& context() { return m_context; }

    CommandAnswer invoke(std::string const& name, nlohmann::json payload = nlohmann::json::object()) const
    {
        return invoke_command(m_context, name, std::move(payload));
    }

private:
    TestContext m_test;
    std::string m_config_text;
    CommandContext m_context;
};

}
