// Runs every feed fixture: "<name>.feed.xml" or "<name>.feed.json" beside
// "<name>.expected.json" ({"limit", "contentType"?, "items"}). Adding a case
// means adding two files.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/body_text.hpp"
#include "support/test_context.hpp"
#include "trends/feed_parser.hpp"

namespace tess {
namespace {

std::filesystem::path const feeds_dir = std::filesystem::path(TESS_FIXTURES_DIR) / "trends" / "feeds";

// Cases are found by their expected file alone, so one whose feed is absent fails in the test
// instead of going unnoticed. For "a.expected.json" the name is "a".
std::vector<std::string> fixture_names()
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(feeds_dir)) {
        auto file = entry.path().filename().string();
        constexpr std::string_view suffix = ".expected.json";
        if (file.ends_with(suffix))
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    // Directory order is unspecified; sorting keeps the order of the tests the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

class FeedFixture : public ::testing::TestWithParam<std::string> { };

TEST_P(FeedFixture, ParsesToExpectedItems)
{
    auto const& name = GetParam();
    auto expected = nlohmann::json::parse(testing::read_file(feeds_dir / (name + ".expected.json")));
    auto limit = expected["limit"].get<std::size_t>();
    auto content_type = expected.value("contentType", "");

    std::vector<TrendItem> items;
    auto json_input = feeds_dir / (name + ".feed.json");
    auto xml_input = feeds_dir / (name + ".feed.xml");
    // JSON wins when both inputs exist, and the XML file is then ignored.
    if (std::filesystem::exists(json_input)) {
        // The raw bytes pass through decode_body with the fixture's content type, so a fixture can
        // cover charset handling as well as parsing.
        items = parse_json_feed(nlohmann::json::parse(decode_body(testing::read_file(json_input), content_type)), limit);
    } else {
        ASSERT_TRUE(std::filesystem::exists(xml_input)) << "no input for " << name;
        items = parse_xml_feed(decode_body(testing::read_file(xml_input), content_type), limit);
    }

    auto actual = nlohmann::json::array();
    for (auto const& item : items)
        actual.push_back(trend_item_json(item));
    EXPECT_EQ(actual, expected["items"]) << actual.dump(2);
}

// The fixture name becomes the test name, where googletest accepts only letters, digits and
// underscores; a hyphen or dot in a file's base name would abort the run.
INSTANTIATE_TEST_SUITE_P(Feeds, FeedFixture, ::testing::ValuesIn(fixture_names()),
    [](auto const& fixture) { return fixture.param; });

}
}
