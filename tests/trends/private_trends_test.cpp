/*
 * Runs `private_trends` against a loopback server that plays the platforms, and the
 * `get_private_trends` command through a harness. In the server tests handlers are set first, then
 * the server starts, a fetch runs with one cookie per platform, and the cards, the failed sources
 * and the recorded requests are checked. Setting a handler after the start has no effect, because
 * the routes keep copies. The server threads write the request list while the test thread reads
 * it, so both sides take the same mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "support/loopback_server.hpp"
#include "support/wide_json.hpp"
#include "platform/clock.hpp"
#include "shell/task_pool.hpp"
#include "trends/private_trends.hpp"
#include "trends/trend_http.hpp"
#include "trends_harness.hpp"

namespace tess {
namespace {

using namespace std::chrono_literals;

// The handlers are keyed by these paths and the routes are made from them, so a request to a
// different path gets the server's 404 and is not recorded.
constexpr std::string_view weibo_path = "/ajax/side/hotSearch";
constexpr std::string_view douyin_path = "/aweme/v1/web/hot/search/list/";
constexpr std::string_view xiaohongshu_path = "/api/sns/web/v1/search/hot_list";
constexpr std::string_view bilibili_path = "/x/web-interface/popular";

// Fills the members in order with one address, so whichever platform is asked, the request lands
// on the same server and the path alone tells the platforms apart.
PlatformOrigins loopback_origins(std::string const& origin)
{
    return { origin, origin, origin, origin, origin, origin, origin };
}

// A stand-in for the four platforms that records every request. Handlers
// given with `on` before `start` replace the default answers.
class Platforms {
public:
    using Handler = std::function<void(httplib::Request const&, httplib::Response&)>;

    // A second call for the same path replaces the first handler.
    void on(std::string_view path, Handler handler) { m_handlers[std::string(path)] = std::move(handler); }

    // Fills in the default answers, then turns the map into routes, and only then begins to
    // listen, so no request can arrive before its route exists.
    void start()
    {
        // The body is copied into the returned handler, which runs on a server thread long after
        // this function has returned.
        auto answer = [](std::string body) {
            return [body](auto const&, httplib::Response& response) { response.set_content(body, "application/json"); };
        };
        // `try_emplace` leaves a handler alone that `on` has already set. The blank second word is
        // there on purpose: the category test expects two items from these three entries, ranked 1
        // and 3.
        m_handlers.try_emplace(std::string(weibo_path),
            answer(R"({"data": {"band_list": [{"word": "微博一", "num": 5}, {"word": ""}, {"word": "微博三"}]}})"));
        m_handlers.try_emplace(std::string(douyin_path), answer(R"({"data": {"word_list": [{"word": "抖音一", "hot_value": 100}]}})"));
        m_handlers.try_emplace(std::string(xiaohongshu_path), answer(R"({"data": {"hot_queries": ["小红书一", "小红书二"]}})"));
        m_handlers.try_emplace(std::string(bilibili_path), answer(R"({"data": {"list": [{"title": "B站一", "bvid": "BV1"}]}})"));
        for (auto const& [path, handler] : m_handlers) {
            // The request is recorded before the handler runs, so once the client has its answer
            // the entry is already in the list and a test can count right after `fetch`.
            m_server.server().Get(path, [this, handler](httplib::Request const& request, httplib::Response& response) {
                {
                    // The lock ends before the handler is called. A handler that sleeps therefore
                    // does not hold up the recording of requests to the other platforms.
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(request);
                }
                handler(request, response);
            });
        }
        m_server.start();
    }

    std::string origin() const { return m_server.origin(); }

    // Returns a copy made under the lock, so the caller can look through it while the server is
    // still taking requests.
    std::vector<httplib::Request> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Asks with the given cookies, an object from platform name to cookie. Leaving out the
    // category passes `nullopt`, which is not the same as an empty text: the empty text selects
    // nothing. The 30 seconds lie far above the 300 ms that the slowest handler here sleeps.
    nlohmann::json fetch(nlohmann::json cookies, std::optional<std::string> category = std::nullopt)
    {
        return private_trends({ std::move(category), std::move(cookies) }, loopback_origins(origin()),
            trend_client_options(std::chrono::seconds(30)), m_pool, m_clock);
    }

private:
    testing::LoopbackServer m_server;
    std::map<std::string, Handler> m_handlers;
    std::mutex m_mutex;
    std::vector<httplib::Request> m_requests;
    TaskPool m_pool;
    platform::SystemClock m_clock;
};

// Keeps the order of the cards, so comparing the result with a list checks the order as well as
// the selection.
std::vector<std::string> card_ids(nlohmann::json const& answer)
{
    std::vector<std::string> ids;
    for (auto const& card : answer["cards"])
        ids.push_back(card["sourceId"]);
    return ids;
}

TEST(PrivateTrends, SelectsPlatformsByCategoryAndCookie)
{
    Platforms platforms;
    platforms.start();
    // `cards` serves twice: as the ids expected in the answer, and by its size as the number of
    // requests the row may cause.
    struct Case {
        std::string_view name;
        nlohmann::json cookies;
        std::optional<std::string> category;
        std::vector<std::string> cards;
    };
    nlohmann::json const all = { { "weibo", "a=1" }, { "douyin", "a=1" }, { "xiaohongshu", "a=1" }, { "bilibili", "a=1" } };
    // The two length rows pin the edge. 20,001 letters are refused, while 20,000 letters with two
    // spaces before and an ideographic space after are accepted, so white space is trimmed before
    // the length is compared.
    Case const cases[] = {
        { "finance selects nothing", all, "finance", {} },
        { "empty category selects nothing", all, "", {} },
        { "category compared exactly", all, "Social", {} },
        { "only youtube", { { "youtube", "a=1" } }, std::nullopt, {} },
        { "blank and non-text cookies", { { "weibo", " \u3000\t" }, { "douyin", 5 }, { "xiaohongshu", nullptr } }, "social", {} },
        { "too long", { { "weibo", std::string(20'001, 'a') } }, std::nullopt, {} },
        { "exactly the limit", { { "weibo", "  " + std::string(20'000, 'a') + "\u3000" } }, std::nullopt, { "private_weibo_hot" } },
        { "all four in platform order", all, "social",
            { "private_weibo_hot", "private_douyin_hot", "private_xiaohongshu_hot", "private_bilibili_popular" } },
    };
    // The recorder is never cleared, so each row is measured against the total before it. The row
    // at the limit brings the total from 0 to 1, and the last row from 1 to 5, which is its four
    // cards.
    std::size_t requests_before = 0;
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto answer = platforms.fetch(row.cookies, row.category);
        EXPECT_EQ(card_ids(answer), row.cards);
        // A platform that is not selected, or whose cookie is unusable, is passed over silently
        // and does not count as failed.
        EXPECT_EQ(answer["failedSources"], nlohmann::json::array());
        auto requests = platforms.requests().size();
        EXPECT_EQ(requests - requests_before, row.cards.size());
        requests_before = requests;
    }

    // Without a category all four are asked, just as with "social".
    auto answer = platforms.fetch(all);
    auto const& weibo = answer["cards"][0];
    EXPECT_EQ(weibo["category"], "social");
    EXPECT_EQ(weibo["sourceName"], "微博热搜（私有）");
    EXPECT_EQ(weibo["stale"], false);
    EXPECT_EQ(weibo["error"], nullptr);
    // The empty title is dropped and the ranks keep their gap.
    ASSERT_EQ(weibo["items"].size(), 2u);
    EXPECT_EQ(weibo["items"][1]["rank"], 3);
    // Card 2 is the third platform in the fixed order. Its default list holds plain strings where
    // the others hold objects, so this also checks that form.
    EXPECT_EQ(answer["cards"][2]["items"][1]["title"], "小红书二");
}

// The first three rows give the same two cookies in different notations and expect the same header
// from them.
TEST(PrivateTrends, SendsTheBrowserHeadersAndTheCookieInEveryForm)
{
    Platforms platforms;
    platforms.start();
    struct Case {
        std::string_view name;
        std::string cookie;
        // No value means that the request must carry no `Cookie` header at all, which is different
        // from an empty one.
        std::optional<std::string> header;
    };
    // The tab-separated form takes the name and value from the last two fields. Its `#HttpOnly_`
    // line counts as a cookie although it begins like the comment above it. In the last row the
    // JSON parser turns `\n` into a real line break, and the request still goes out, but without
    // the header.
    Case const cases[] = {
        { "header form", "Cookie: SUB=abc; SUBP=def", "SUB=abc; SUBP=def" },
        { "JSON export", R"([{"name": "SUB", "value": "abc", "domain": ".weibo.com"}, {"name": "SUBP", "value": "def"}])",
            "SUB=abc; SUBP=def" },
        { "Netscape file", "# Netscape HTTP Cookie File\n.weibo.com\tTRUE\t/\tFALSE\t0\tSUB\tabc\n"
                           "#HttpOnly_.weibo.com\tTRUE\t/\tTRUE\t0\tSUBP\tdef\n",
            "SUB=abc; SUBP=def" },
        { "control byte leaves the header out", R"([{"name": "SUB", "value": "a\nInjected: yes"}])", std::nullopt },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto before = platforms.requests().size();
        auto answer = platforms.fetch({ { "weibo", row.cookie } });
        EXPECT_EQ(card_ids(answer), std::vector<std::string> { "private_weibo_hot" });
        auto requests = platforms.requests();
        // Stops the test unless exactly one request was added, which also makes `back()` below the
        // request of this row.
        ASSERT_EQ(requests.size(), before + 1);
        auto const& request = requests.back();
        EXPECT_EQ(request.has_header("Cookie"), row.header.has_value());
        if (row.header) {
            EXPECT_EQ(request.get_header_value("Cookie"), *row.header);
        }
        EXPECT_FALSE(request.has_header("Injected"));
        EXPECT_EQ(request.get_header_value("Accept"), "application/json, text/plain, */*");
        EXPECT_EQ(request.get_header_value("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8");
        EXPECT_EQ(request.get_header_value("Cache-Control"), "no-cache");
        EXPECT_EQ(request.get_header_value("Pragma"), "no-cache");
        EXPECT_EQ(request.get_header_value("Referer"), platforms.origin() + "/");
        EXPECT_EQ(request.get_header_value("User-Agent"), browser_user_agent);
    }
}

// A cookie never follows a redirect to another host (see
// decisions.md: platform-cookies).
TEST(PrivateTrends, CookieStaysWithItsHostOnRedirect)
{
    // A different loopback address makes this a different host, not merely another port on the
    // same one.
    testing::LoopbackServer elsewhere("127.0.0.2");
    std::mutex mutex;
    std::optional<httplib::Request> seen;
    elsewhere.server().Get(std::string(weibo_path), [&](httplib::Request const& request, httplib::Response& response) {
        // The handler runs on a thread of the second server, while the test reads `seen` on its
        // own.
        std::lock_guard lock(mutex);
        seen = request;
        // Here the list stands at the top level under another key than in the default answer, and
        // a card is still expected from it.
        response.set_content(R"({"realtime": [{"word": "跳转"}]})", "application/json");
    });
    elsewhere.start();
    Platforms platforms;
    platforms.on(weibo_path, [&](auto const&, httplib::Response& response) {
        response.set_redirect(elsewhere.origin() + std::string(weibo_path));
    });
    platforms.start();

    auto answer = platforms.fetch({ { "weibo", "SUB=secret" } });
    EXPECT_EQ(card_ids(answer), std::vector<std::string> { "private_weibo_hot" }) << answer.dump();
    std::lock_guard lock(mutex);
    // Proves that the redirect was followed. Without it a missing cookie would show nothing.
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->has_header("Cookie"));
    // The first host did get the cookie, so its absence above comes from the redirect and not from
    // a cookie that was never sent.
    EXPECT_EQ(platforms.requests().back().get_header_value("Cookie"), "SUB=secret");
}

TEST(PrivateTrends, DouyinTriesItsSecondAddress)
{
    struct Case {
        std::string_view name;
        int first_status;
        int second_status;
        std::string second_body;
        nlohmann::json cards;
        std::string error_prefix;
    };
    // When both addresses fail, the later failure is reported, here 500 and not 403. An empty
    // second list does not hide an earlier failure, so the third row still reports 403. Only when
    // both answer without entries is the result `empty`.
    Case const cases[] = {
        { "first refused, second lists", 403, 200, R"({"word_list": [{"word": "二"}]})", { "private_douyin_hot" }, "" },
        { "both refused: the last failure", 403, 500, "", nlohmann::json::array(), "douyin: network_error:HTTP status server error (500)" },
        { "refused, then empty: the failure", 403, 200, R"({"data": {}})", nlohmann::json::array(),
            "douyin: network_error:HTTP status client error (403)" },
        { "both empty", 200, 200, "{}", nlohmann::json::array(), "douyin: empty" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        Platforms platforms;
        platforms.on(std::string(douyin_path), [&](httplib::Request const& request, httplib::Response& response) {
            // Both addresses share one path, so the query parameter tells them apart. The first
            // one always answers `{}`, which with status 200 means an empty list.
            bool second = request.has_param("detail_list");
            response.status = second ? row.second_status : row.first_status;
            response.set_content(second ? row.second_body : "{}", "application/json");
        });
        platforms.start();
        auto answer = platforms.fetch({ { "douyin", "a=1" } });
        EXPECT_EQ(nlohmann::json(card_ids(answer)), row.cards);
        if (row.error_prefix.empty()) {
            EXPECT_EQ(answer["failedSources"], nlohmann::json::array());
        } else {
            ASSERT_EQ(answer["failedSources"].size(), 1u);
            auto error = answer["failedSources"][0]["error"].get<std::string>();
            EXPECT_TRUE(error.starts_with(row.error_prefix)) << error;
        }
    }
}

// The first platform answers last and two others fail in different ways, yet cards and failures
// must each come in platform order.
TEST(PrivateTrends, FailuresAndOrderDoNotDependOnTiming)
{
    Platforms platforms;
    platforms.on(std::string(weibo_path), [](auto const&, httplib::Response& response) {
        std::this_thread::sleep_for(300ms);
        response.set_content(R"({"data": {"realtime": [{"note": "慢"}]}})", "application/json");
    });
    platforms.on(std::string(xiaohongshu_path), [](auto const&, httplib::Response& response) { response.status = 500; });
    // A login page arrives with status 200, so this platform fails when its body is parsed, not
    // because of its status.
    platforms.on(std::string(douyin_path), [](auto const&, httplib::Response& response) {
        response.set_content("<html>login</html>", "text/html");
    });
    platforms.start();
    auto answer = platforms.fetch({ { "weibo", "a=1" }, { "douyin", "a=1" }, { "xiaohongshu", "a=1" }, { "bilibili", "a=1" } });
    EXPECT_EQ(card_ids(answer), (std::vector<std::string> { "private_weibo_hot", "private_bilibili_popular" }));
    ASSERT_EQ(answer["failedSources"].size(), 2u);
    auto douyin = answer["failedSources"][0];
    EXPECT_TRUE(douyin["error"].get<std::string>().starts_with("douyin: network_error:error decoding response body")) << douyin;
    auto xiaohongshu = answer["failedSources"][1];
    EXPECT_EQ(xiaohongshu["category"], "social");
    EXPECT_EQ(xiaohongshu["sourceId"], "private_xiaohongshu_hot");
    EXPECT_EQ(xiaohongshu["sourceName"], "小红书热榜（私有）");
    EXPECT_TRUE(xiaohongshu["error"].get<std::string>().starts_with("xiaohongshu: network_error:")) << xiaohongshu;
    // The four fields are the three checked above and `error`; a further field would fail here.
    EXPECT_EQ(xiaohongshu.size(), 4u);
}

// A hot list nested 100,000 deep became a tree that nlohmann copies and
// writes recursively, and one of a million empty objects 100 MiB of tree;
// each fails as that platform's source.
TEST(PrivateTrends, DeepOrWideHotListFailsItsPlatform)
{
    // One more than the limit named in the expected message.
    auto const wide = tess::testing::empty_objects_array(1'000'001);
    struct Case {
        std::string_view name;
        std::string band_list;
        std::string refusal;
    };
    Case const cases[] = {
        { "100,000 levels", std::string(100'000, '[') + std::string(100'000, ']'), "nesting deeper than 512 levels" },
        { "1,000,001 empty objects", wide, "more than 1000000 values" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Platforms platforms;
        std::string const body = R"({"data": {"band_list": )" + c.band_list + "}}";
        platforms.on(std::string(weibo_path), [&](auto const&, httplib::Response& response) { response.set_content(body, "application/json"); });
        platforms.start();
        // The second platform keeps its default answer and shows that the refusal stays with the
        // one source.
        auto answer = platforms.fetch({ { "weibo", "a=1" }, { "bilibili", "a=1" } });
        EXPECT_EQ(card_ids(answer), (std::vector<std::string> { "private_bilibili_popular" }));
        ASSERT_EQ(answer["failedSources"].size(), 1u);
        auto error = answer["failedSources"][0]["error"].get<std::string>();
        // The address between the two checked parts contains a port that changes from run to run,
        // so the beginning and the end are compared separately.
        EXPECT_TRUE(error.starts_with("weibo: network_error:error decoding response body from url (")) << error;
        EXPECT_TRUE(error.ends_with("): " + c.refusal)) << error;
    }
}

// Arguments that do not fit come back as the command's error, whereas a platform's failure is
// listed inside a successful answer.
TEST(PrivateTrends, CommandRejectsUndecodableRequests)
{
    testing::TrendsHarness harness("", "");
    auto missing = harness.invoke("get_private_trends", { { "request", { { "category", "social" } } } });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "invalid args `request` for command `get_private_trends`: missing field `cookies`");
    auto wrong = harness.invoke("get_private_trends", { { "request", { { "cookies", "weibo=1" } } } });
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(),
        "invalid args `request` for command `get_private_trends`: invalid type: string \"weibo=1\", expected a map");
    // The array form; no cookie, so the compiled-in platform hosts are never asked.
    auto nothing = harness.invoke("get_private_trends", { { "request", nlohmann::json::array({ "social", nlohmann::json::object() }) } });
    ASSERT_TRUE(nothing);
    EXPECT_EQ(*nothing, (nlohmann::json { { "cards", nlohmann::json::array() }, { "failedSources", nlohmann::json::array() } }));
}

}
}
