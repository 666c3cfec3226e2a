#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/desktop_tool_error.hpp"

namespace tess {

struct TrendCategory {
    std::string id;
    std::string name;
    std::optional<std::string> tone;
};

struct TrendSource {
    std::string id;
    std::string name;
    std::string category;
    std::optional<std::string> route;
    std::optional<std::string> url;
    std::optional<std::uint64_t> limit;
    std::optional<bool> enabled;
    bool prefer_json { true };

    bool is_enabled() const { return enabled.value_or(true); }
};

// The categories and public sources of the trends screen, in document
// order, which is the order of every list `get_trends` answers.
struct TrendConfig {
    std::vector<TrendCategory> categories;
    std::vector<TrendSource> sources;
};

// Parses a trend configuration document; a document that does not fit is
// "config_error:" with the reader's message.
Result<TrendConfig> trend_config(std::string_view document);

}
