#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "trends/trend_item.hpp"

namespace tess {

// The result of one trend source or hot list. A card with items succeeded;
// a failed one is stale, carries an error text and no items.
struct TrendCard {
    std::string source_id;
    std::string source_name;
    std::string category;
    std::string updated_at;
    bool stale { false };
    std::optional<std::string> error;
    std::vector<TrendItem> items;
};

nlohmann::json trend_card_json(TrendCard const&);

// The failedSources entry of a card that yielded nothing.
nlohmann::json failed_source_json(TrendCard const&);

}
