/*
 * Checks how single elements of the platforms' hot lists become TrendItem values, without any
 * network. Each mapper takes a JSON element, its zero-based place in the list and the origins for
 * building links, and may return no item. The tests compare either the whole item, through
 * item_json(), or the one field a row is about. Many rows leave out keys or give them the wrong
 * type, since the fallbacks are the greater part of what is checked.
 */
#include <gtest/gtest.h>

#include "trends/hot_list_items.hpp"

namespace tess {
namespace {

// Filled by position, so the order must follow the struct. Each host is different, which makes a
// link built from the wrong origin show up in the comparison.
PlatformOrigins const origins { "https://w.test", "https://s.w.test", "https://d.test", "https://api.x.test",
    "https://x.test", "https://api.b.test", "https://b.test" };

// No item becomes a JSON null, so a mapper that returned nothing fails the comparison with
// readable output instead of an empty optional being read.
nlohmann::json item_json(std::optional<TrendItem> const& item)
{
    return item ? trend_item_json(*item) : nlohmann::json();
}

TEST(HotListItems, FormUrlencode)
{
    EXPECT_EQ(form_urlencode("春节"), "%E6%98%A5%E8%8A%82");
    // Form encoding differs from path escaping: a space becomes "+", and "~" is escaped while "*"
    // is kept.
    EXPECT_EQ(form_urlencode("a b*-._~!/#"), "a+b*-._%7E%21%2F%23");
}

TEST(HotListItems, Weibo)
{
    // Place 2 gives rank 3. The label comes before the heat in the summary, and the search text is
    // wrapped in "#" signs, written as %23. With no "mid" the title serves as the id.
    auto item = weibo_item({ { "word", "春节" }, { "num", 12345 }, { "label_name", "热" } }, 2, origins);
    EXPECT_EQ(item_json(item), (nlohmann::json { { "id", "春节" }, { "publishedAt", nullptr }, { "rank", 3 },
                                   { "summary", "热 · 热度 12345" }, { "thumbnail", nullptr }, { "title", "春节" },
                                   { "url", "https://s.w.test/weibo?q=%23%E6%98%A5%E8%8A%82%23" } }));

    struct Case {
        std::string_view name;
        nlohmann::json element;
        std::string_view summary;
    };
    // Heat is written as the reader sees it: a text without quotes, and no
    // heat part at all for a null. Only the first key present is read.
    Case const cases[] = {
        { "text heat", { { "note", "t" }, { "raw_hot", "1.2万" } }, "热度 1.2万" },
        { "null heat", { { "note", "t" }, { "num", nullptr }, { "label_name", "新" } }, "新" },
        { "null heat, later keys unread", { { "note", "t" }, { "num", nullptr }, { "hot_num", 7 } }, "" },
        { "nothing", { { "note", "t" } }, "" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto mapped = weibo_item(row.element, 0, origins);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->summary, row.summary);
    }
    // An empty title and one that is not text are both unusable, so the element gives no item at
    // all.
    EXPECT_EQ(weibo_item({ { "word", "" } }, 0, origins), std::nullopt);
    EXPECT_EQ(weibo_item({ { "word", 5 } }, 0, origins), std::nullopt);
    // When "mid" is there it is the id, ahead of the title.
    EXPECT_EQ(weibo_item({ { "word", "w" }, { "mid", "m1" } }, 0, origins)->id, "m1");
}

TEST(HotListItems, DouyinRank)
{
    struct Case {
        std::string_view name;
        nlohmann::json position;
        std::int64_t rank;
    };
    // The element is at place 4, so 5 is the fallback rank. A position is taken only from a JSON
    // integer: 7.0 and "7" look like seven but fall back, as does -1.
    Case const cases[] = {
        { "whole number", 7, 7 },
        { "negative", -1, 5 },
        { "fraction", 2.5, 5 },
        { "whole float", 7.0, 5 },
        { "text", "7", 5 },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto item = douyin_item({ { "word", "标题 A" }, { "position", row.position }, { "hot_value", 99 } }, 4, origins);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->rank, row.rank);
        EXPECT_EQ(item->summary, "热度 99");
        // The space in the title becomes "+", even though it stands in the path.
        EXPECT_EQ(item->url, "https://d.test/search/%E6%A0%87%E9%A2%98+A?type=general");
    }
}

TEST(HotListItems, XiaohongshuAndBilibili)
{
    // An element may be a bare string, which then serves as both title and id.
    EXPECT_EQ(item_json(xiaohongshu_item("穿搭", 0, origins)),
        (nlohmann::json { { "id", "穿搭" }, { "publishedAt", nullptr }, { "rank", 1 }, { "summary", "" },
            { "thumbnail", nullptr }, { "title", "穿搭" },
            { "url", "https://x.test/search_result?keyword=%E7%A9%BF%E6%90%AD&source=web_search_result_notes" } }));
    EXPECT_EQ(xiaohongshu_item({ { "query", "q" }, { "id", "x1" }, { "score", "8.1" } }, 1, origins)->summary, "热度 8.1");

    auto full = bilibili_item({ { "title", "视频" }, { "bvid", "BV1xx" }, { "owner", { { "name", "UP" } } },
                                  { "stat", { { "view", 1234 } } }, { "pubdate", 1700000000 }, { "pic", "http://p.test/1.jpg" } },
        0, origins);
    EXPECT_EQ(item_json(full), (nlohmann::json { { "id", "BV1xx" }, { "publishedAt", "2023-11-14T22:13:20+00:00" },
                                   { "rank", 1 }, { "summary", "UP · 1234 播放" }, { "thumbnail", "http://p.test/1.jpg" },
                                   { "title", "视频" }, { "url", "https://b.test/video/BV1xx" } }));
    // Every optional part is unusable here: a fractional date, a negative view count and an empty
    // owner name are dropped without losing the item. With no "bvid" the short link is the URL and
    // the title is the id.
    auto short_link = bilibili_item({ { "title", "t" }, { "short_link_v2", "https://b23.test/x" }, { "pubdate", 1.5 },
                                        { "stat", { { "view", -3 } } }, { "owner", { { "name", "" } } } },
        0, origins);
    EXPECT_EQ(short_link->url, "https://b23.test/x");
    EXPECT_EQ(short_link->id, "t");
    EXPECT_EQ(short_link->summary, "");
    EXPECT_EQ(short_link->published_at, std::nullopt);
    // With neither "bvid" nor a short link the item stays, with an empty URL.
    EXPECT_EQ(bilibili_item({ { "title", "t" } }, 0, origins)->url, "");
}

}
}
