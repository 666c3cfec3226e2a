#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_table.hpp"
#include "shell/settings.hpp"
#include "trends/trend_card.hpp"
#include "trends/trend_config.hpp"

namespace tess {

class TaskPool;

struct TrendsRequest {
    std::optional<std::string> category;
    std::optional<std::string> rsshub_base_url;
};

// Turns one selected source into its card, given the base override in effect.
using SourceFetcher = std::function<TrendCard(TrendSource const&, std::optional<std::string_view> override_base)>;

// The refresh behind `get_trends`: selects the enabled sources of the
// category, fetches them at most 8 at once, and answers the cards, the
// failures and the lists for the screen. Only a configuration that does not
// parse fails it.
Result<nlohmann::json> refresh_trends(
    std::string_view config_text, EnvMap const&, TrendsRequest const&, TaskPool&, SourceFetcher const&);

CommandReply get_trends(CommandArgs const&, CommandContext const&);

}
