/*
 * Checks the parser of the trend configuration, first on the compiled-in document and then on
 * small ones written for a single rule. The first test also guards the data itself, so adding,
 * removing or disabling a source means changing its totals. The small documents cover the defaults
 * for fields left out and the exact texts of the errors.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/command_context.hpp"
#include "trends/trend_config.hpp"

namespace tess {
namespace {

TEST(TrendConfig, CompiledDocument)
{
    auto config = trend_config(compiled_trend_config_text());
    ASSERT_TRUE(config) << config.error().text();

    std::vector<std::string> category_ids;
    for (auto const& category : config->categories)
        category_ids.push_back(category.id);
    EXPECT_EQ(category_ids, (std::vector<std::string> { "general", "social", "finance", "sports", "education", "tech",
                                "life", "world", "ai", "security", "frontend" }));

    // Holds the category ids for lookup, so a source that names an undeclared category fails
    // below.
    std::set<std::string> known(category_ids.begin(), category_ids.end());
    std::set<std::string> ids;
    std::size_t enabled = 0, social = 0;
    for (auto const& source : config->sources) {
        SCOPED_TRACE(source.id);
        // `insert` reports false when the id is already in the set.
        EXPECT_TRUE(ids.insert(source.id).second) << "duplicate id";
        EXPECT_TRUE(known.contains(source.category));
        EXPECT_EQ(source.limit, 10u);
        // Every row asks for JSON, also a feed whose URL names a format.
        EXPECT_TRUE(source.prefer_json);
        EXPECT_TRUE(source.url || source.route);
        if (source.url) {
            EXPECT_TRUE(source.url->starts_with("https://"));
        }
        // A true condition adds one. A social source that is disabled counts in neither total.
        enabled += source.is_enabled();
        social += source.is_enabled() && source.category == "social";
    }
    EXPECT_EQ(config->sources.size(), 139u);
    EXPECT_EQ(enabled, 132u);
    EXPECT_EQ(social, 12u);
}

TEST(TrendConfig, SmallDocuments)
{
    // The first source leaves out everything optional: it is enabled, prefers JSON and has no
    // limit. The second shows that a limit of 0 is kept as a value and not taken for a missing
    // one. An unknown key is ignored, and the parser accepts a source without address or route,
    // though the compiled document may not contain one.
    auto config = trend_config(R"({"categories": [{"id": "a", "name": "A"}],
        "sources": [{"id": "s", "name": "S", "category": "a", "note": "ignored"},
                    {"id": "t", "name": "T", "category": "a", "url": "http://u.test/", "route": "/r",
                     "limit": 0, "enabled": false, "prefer_json": false}]})");
    ASSERT_TRUE(config) << config.error().text();
    auto const& plain = config->sources[0];
    EXPECT_EQ(config->categories[0].tone, std::nullopt);
    EXPECT_TRUE(plain.is_enabled());
    EXPECT_TRUE(plain.prefer_json);
    EXPECT_EQ(plain.limit, std::nullopt);
    auto const& full = config->sources[1];
    EXPECT_FALSE(full.is_enabled());
    EXPECT_FALSE(full.prefer_json);
    EXPECT_EQ(full.limit, 0u);

    struct Case {
        std::string_view name;
        std::string_view document;
        std::string_view want;
    };
    // A missing field, a wrong type and a number out of range each have their own wording.
    Case const failures[] = {
        { "no sources", R"({"categories": []})", "config_error:missing field `sources`" },
        { "limit as text", R"({"categories": [], "sources": [{"id": "s", "name": "S", "category": "a", "limit": "10"}]})",
            "config_error:invalid type: string \"10\", expected u64" },
        { "negative limit", R"({"categories": [], "sources": [{"id": "s", "name": "S", "category": "a", "limit": -1}]})",
            "config_error:invalid value: integer `-1`, expected u64" },
        { "category without name", R"({"categories": [{"id": "a"}], "sources": []})",
            "config_error:missing field `name`" },
    };
    for (auto const& row : failures) {
        SCOPED_TRACE(row.name);
        auto failed = trend_config(row.document);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().text(), row.want);
    }
    // For text that is not JSON only the prefix is fixed, not the parser's message.
    auto broken = trend_config("{");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().text().starts_with("config_error:"));
}

}
}
