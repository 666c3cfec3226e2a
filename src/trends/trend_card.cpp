/*
 * Writes trend items and cards as JSON objects, a card nesting its items through trend_item_json.
 * Absent optional values are written as null, so the keys of an item or card are the same each
 * time.
 */
#include "trends/trend_card.hpp"

namespace tess {

nlohmann::json trend_item_json(TrendItem const& item)
{
    return {
        { "id", item.id },
        { "publishedAt", item.published_at ? nlohmann::json(*item.published_at) : nlohmann::json(nullptr) },
        { "rank", item.rank },
        { "summary", item.summary },
        { "thumbnail", item.thumbnail ? nlohmann::json(*item.thumbnail) : nlohmann::json(nullptr) },
        { "title", item.title },
        { "url", item.url },
    };
}

nlohmann::json trend_card_json(TrendCard const& card)
{
    // Made as an array explicitly: a default JSON value is null, which a card without items would
    // then show.
    auto items = nlohmann::json::array();
    for (auto const& item : card.items)
        items.push_back(trend_item_json(item));
    return {
        { "category", card.category },
        { "error", card.error ? nlohmann::json(*card.error) : nlohmann::json(nullptr) },
        { "items", std::move(items) },
        { "sourceId", card.source_id },
        { "sourceName", card.source_name },
        { "stale", card.stale },
        { "updatedAt", card.updated_at },
    };
}

nlohmann::json failed_source_json(TrendCard const& card)
{
    return {
        { "category", card.category },
        { "error", card.error.value_or("source_unavailable") },
        { "sourceId", card.source_id },
        { "sourceName", card.source_name },
    };
}

}
