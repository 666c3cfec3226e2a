#include <gtest/gtest.h>

#include "base/json_text.hpp"

namespace tess {

namespace {

std::string nested(std::size_t depth, std::string_view inner = "")
{
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// An array of `count` copies of `element`: count + 1 values.
std::string array_of(std::size_t count, std::string_view element)
{
    std::string text = "[";
    for (std::size_t n = 0; n < count; ++n) {
        text += n ? "," : "";
        text += element;
    }
    return text + "]";
}

}

// Outside JSON deeper than 512 levels overflowed the stack once it was a
// tree, and a few MiB of `[{},{},…]` became hundreds of MiB of tree; both
// are refused before a tree is built.
TEST(JsonText, ParsesOutsideTextsWithoutUnboundedNesting)
{
    struct Case {
        std::string_view name;
        std::string text;
        std::string refusal; // the start of the text, when refused
    };
    std::string const too_deep = "nesting deeper than 512 levels";
    std::string const too_many = "more than 1000000 values";
    Case const cases[] = {
        { "brackets inside strings count for nothing", R"({"a":[1,"]","[[[\"[",{"b":"}"}]})", {} },
        { "512 levels", nested(512), {} },
        { "512 levels of objects and arrays", std::string(256, '[') + R"({"a":)" + nested(255) + "}" + std::string(256, ']'), {} },
        { "513 levels", nested(513), too_deep },
        { "100,000 levels", nested(100'000), too_deep },
        { "1,000,000 levels inside a feed", R"({"items":[)" + nested(1'000'000) + "]}", too_deep },
        { "objects count as levels", std::string(600, '[') + "{}" + std::string(600, ']'), too_deep },
        { "1,000,000 values", array_of(999'999, "0"), {} },
        { "1,000,001 values", array_of(1'000'000, "0"), too_many },
        { "containers count as values", array_of(1'000'000, "{}"), too_many },
        { "members count, their keys do not", R"({"a":)" + array_of(499'999, R"({"k":0})") + "}", {} },
        { "not JSON", "not json", "[json.exception.parse_error.101] parse error at line 1, column 2" },
        { "trailing text", "{} x", "[json.exception.parse_error.101]" },
        { "empty", "", "[json.exception.parse_error.101]" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_json_text(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(*parsed, nlohmann::json::parse(c.text));
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_TRUE(parsed.error().starts_with(c.refusal)) << parsed.error();
        }
    }
}

// What the program stored itself reads back however many values it holds.
TEST(JsonText, StoredTextsAreBoundedInDepthAlone)
{
    auto wide = parse_stored_json_text(array_of(1'000'000, "0"));
    ASSERT_TRUE(wide) << wide.error();
    EXPECT_EQ(wide->size(), 1'000'000u);
    auto deep = parse_stored_json_text(nested(513));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "nesting deeper than 512 levels");
}

TEST(JsonText, KeepsTheLastOfAKeyGivenTwiceAsNlohmannDoes)
{
    EXPECT_EQ(parse_json_text(R"({"id":"a","id":"b","n":{"x":1,"x":[2]}})").value(),
        nlohmann::json::parse(R"({"id":"a","id":"b","n":{"x":1,"x":[2]}})"));
    EXPECT_EQ(parse_json_text(R"({"id":"a","id":"b"})").value()["id"], "b");
}

}
