/*
 * Carries one ranked trend entry as a value compared field by field, with a conversion to JSON;
 * only publication time and thumbnail can be absent.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tess {

// One entry of a trend card.
struct TrendItem {
    std::string id;
    std::int64_t rank { 0 };
    std::string title;
    std::string url;
    std::string summary;
    std::optional<std::string> published_at;
    std::optional<std::string> thumbnail;

    bool operator==(TrendItem const&) const = default;
};

nlohmann::json trend_item_json(TrendItem const&);

}
