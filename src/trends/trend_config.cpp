/*
 * Reads the trend configuration from JSON in two steps: the shapes below describe which fields a
 * document may hold, and trend_config checks a document against them before copying it into typed
 * structs. The copy can therefore read fields without checking each again. The configuration built
 * into the program is available as text and goes through the same parser when used.
 */
#include "trends/trend_config.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "shell/command_context.hpp"
#include "shell/record_reader.hpp"

namespace tess::embedded {
// Without extern this would define a separate, empty constant: a const at namespace scope is
// private to its file by default.
extern std::string_view const compiled_trend_sources_text;
}

namespace tess {

namespace {

constexpr std::array category_fields {
    FieldRule { "id", FieldType::text },
    FieldRule { "name", FieldType::text },
    FieldRule { "tone", FieldType::text, Presence::optional },
};
constexpr RecordShape category_shape { "TrendCategory", category_fields };

// "route" and "url" are both optional, and a source with neither is accepted here.
constexpr std::array source_fields {
    FieldRule { "id", FieldType::text },
    FieldRule { "name", FieldType::text },
    FieldRule { "category", FieldType::text },
    FieldRule { "route", FieldType::path_or_url, Presence::optional },
    FieldRule { "url", FieldType::path_or_url, Presence::optional },
    FieldRule { "limit", FieldType::u64, Presence::optional },
    FieldRule { "enabled", FieldType::boolean, Presence::optional },
    FieldRule { "prefer_json", FieldType::boolean, Presence::defaulted },
};
constexpr RecordShape source_shape { "TrendSource", source_fields };

// The list fields point at the shapes of their elements, which is why those are defined first.
constexpr std::array config_fields {
    FieldRule { "categories", FieldType::record_list, Presence::required, &category_shape },
    FieldRule { "sources", FieldType::record_list, Presence::required, &source_shape },
};
constexpr RecordShape config_shape { "TrendConfig", config_fields };

// Asks for presence first, so an absent limit stays distinct from a limit of 0.
std::optional<std::uint64_t> optional_unsigned(Record const& record, std::string_view name)
{
    if (!record.has(name))
        return std::nullopt;
    return record.json(name).get<std::uint64_t>();
}

}

Result<TrendConfig> trend_config(std::string_view document)
{
    auto value = parse_json_text(document);
    if (!value)
        return std::unexpected(DesktopToolError::config_error(value.error()));
    // A misfit anywhere rejects the whole document; no partial configuration is returned.
    auto record = read_record(*value, config_shape);
    if (!record)
        return std::unexpected(DesktopToolError::config_error(record.error()));

    TrendConfig config;
    for (auto const& category : record->records("categories"))
        config.categories.push_back({ category.text("id"), category.text("name"), category.optional_text("tone") });
    for (auto const& source : record->records("sources")) {
        // The values are matched to TrendSource by position. Neighbours such as route and url have
        // the same type, so swapping them would compile and go unnoticed.
        config.sources.push_back({
            source.text("id"),
            source.text("name"),
            source.text("category"),
            source.optional_text("route"),
            source.optional_text("url"),
            optional_unsigned(source, "limit"),
            source.optional_boolean("enabled"),
            source.optional_boolean("prefer_json").value_or(true),
        });
    }
    return config;
}

std::string_view compiled_trend_config_text()
{
    return embedded::compiled_trend_sources_text;
}

}
