/*
 * Runs the get_trends command against HTTP servers on the loopback interface and checks the JSON
 * it answers with. source() and config() write the configuration text, serve_routes() and handlers
 * added by a test play the feeds, and card_ids() reduces an answer to what is compared most
 * simply, the order of its cards. A test with a server registers its handlers, starts the server
 * and then puts its origin into the configuration or the arguments. Handlers run on server threads
 * while the test thread waits for the command, so what both touch is kept behind a mutex and
 * declared before the server, to outlive it. One test skips HTTP and hands refresh_trends() a
 * fetcher of its own, and the last two run the program at TESS_INVOKE_PATH as a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/unique_fd.hpp"
#include "platform/clock.hpp"
#include "shell/task_pool.hpp"
#include "support/loopback_server.hpp"
#include "support/run_command.hpp"
#include "support/wide_json.hpp"
#include "trends/get_trends.hpp"
#include "trends_harness.hpp"

namespace tess {
namespace {

using namespace std::chrono_literals;

// Items are numbered from 1, and the number goes into both title and link: json_feed("many", 15)
// holds "many 1" to "many 15", while the default count gives the single title "g1 1" that the
// tests look for.
std::string json_feed(std::string_view title, int count = 1)
{
    auto items = nlohmann::json::array();
    for (int n = 1; n <= count; ++n)
        items.push_back({ { "title", std::string(title) + " " + std::to_string(n) }, { "url", "http://item.test/" + std::to_string(n) } });
    return nlohmann::json { { "items", items } }.dump();
}

// Serves "/r/<id>" as a one-item JSON feed titled by the id.
void serve_routes(httplib::Server& server)
{
    // The group excludes slashes, so the id is exactly one path segment. It comes back as the item
    // title, which lets a test tell from a card which route was really fetched.
    server.Get(R"(/r/([^/]+))", [](httplib::Request const& request, httplib::Response& response) {
        response.set_content(json_feed(request.matches[1].str()), "application/json");
    });
}

// Keeps the order of the answer, so comparing the result with a vector checks the order of the
// cards as well as which ones arrived. The const access does not add a missing key, so the answer
// must have "cards".
std::vector<std::string> card_ids(nlohmann::json const& answer)
{
    std::vector<std::string> ids;
    for (auto const& card : answer["cards"])
        ids.push_back(card["sourceId"]);
    return ids;
}

// Builds one source entry as text rather than as a JSON value, so `extra` can splice in any
// members, several at once or with odd values. source("g1", "general") gives the name "Name g1"
// and the route "/r/g1", which serve_routes() answers. Nothing is escaped: the arguments must
// already be valid inside JSON strings.
std::string source(std::string_view id, std::string_view category, std::string_view extra = R"("route": "/r/ID")")
{
    auto fields = std::string(extra);
    // Just the first "ID" is replaced, and an `extra` without one is used as it stands, which is
    // how the tests with their own url or route pass through here.
    if (auto at = fields.find("ID"); at != std::string::npos)
        fields.replace(at, 2, id);
    return R"({"id": ")" + std::string(id) + R"(", "name": "Name )" + std::string(id) + R"(", "category": ")"
        + std::string(category) + R"(", )" + fields + "}";
}

// The category "social" deliberately has no tone, so a test can see what the answer puts in its
// place. The entries of `sources` are joined unparsed, in the order given, and that order is what
// the card order is later compared with.
std::string config(std::vector<std::string> const& sources)
{
    std::string text = R"({"categories": [{"id": "general", "name": "综合", "tone": "violet"}, {"id": "social", "name": "社交"},
        {"id": "tech", "name": "科技", "tone": "sky"}], "sources": [)";
    for (std::size_t index = 0; index < sources.size(); ++index)
        text += (index ? "," : "") + sources[index];
    return text + "]}";
}

TEST(GetTrends, SelectsByCategoryAndAnswersTheLists)
{
    testing::LoopbackServer server;
    serve_routes(server.server());
    server.start();
    // The base ends in a slash here. It must not lead to a double slash in the request, which the
    // route pattern would refuse, yet the answer is expected to show the setting with its slash.
    testing::TrendsHarness harness("RSSHUB_BASE_URL=" + server.origin() + "/",
        config({ source("g1", "general"), source("s1", "social"), source("t1", "tech"), source("s2", "social"),
            source("off", "tech", R"("route": "/r/off", "enabled": false)") }));

    // `payload` is what is sent, and `category` is what the answer must echo: null when no filter
    // applies, otherwise the text exactly as it was received.
    struct Case {
        std::string_view name;
        nlohmann::json payload;
        nlohmann::json category;
        std::vector<std::string> cards;
    };
    // Empty and blank text both mean no filter, but text that has other characters is not trimmed:
    // " tech" matches no source and is echoed with its space. The two social sources are apart in
    // the configuration, so the "social" row also shows that selection does not stop after the
    // first run. The disabled source "off" must appear in none of the rows.
    Case const cases[] = {
        { "no argument", nlohmann::json::object(), nullptr, { "g1", "s1", "t1", "s2" } },
        { "empty", { { "category", "" } }, nullptr, { "g1", "s1", "t1", "s2" } },
        { "blank", { { "category", "  " }, { "rsshubBaseUrl", nullptr } }, nullptr, { "g1", "s1", "t1", "s2" } },
        { "untrimmed text is compared", { { "category", " tech" } }, " tech", {} },
        { "both runs of a category", { { "category", "social" } }, "social", { "s1", "s2" } },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto answer = harness.invoke("get_trends", row.payload);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(card_ids(*answer), row.cards);
        EXPECT_EQ((*answer)["category"], row.category);
        EXPECT_EQ((*answer)["failedSources"], nlohmann::json::array());
        // The totals follow the selection, not the configuration: "social" expects 2 available of
        // 2, and " tech" expects 0 of 0, an empty answer rather than an error.
        auto total = static_cast<int>(row.cards.size());
        EXPECT_EQ((*answer)["publicStatus"],
            (nlohmann::json { { "available", total }, { "failed", 0 }, { "missing", 0 }, { "total", total } }));
        EXPECT_EQ((*answer)["rsshubBaseUrl"], server.origin() + "/");
        // config() gives "social" no tone, so "violet" here is the default that was filled in.
        EXPECT_EQ((*answer)["categories"][1], (nlohmann::json { { "id", "social" }, { "name", "社交" }, { "tone", "violet" } }));
        // The source list stays at the four enabled sources whatever the category, so a caller can
        // still offer the others. "off" is left out.
        EXPECT_EQ((*answer)["sources"].size(), 4u);
        // Comparing the whole object also shows that the route is not given out with the source.
        EXPECT_EQ((*answer)["sources"][1], (nlohmann::json { { "category", "social" }, { "id", "s1" }, { "name", "Name s1" } }));
    }

    auto answer = harness.invoke("get_trends", nlohmann::json::object());
    ASSERT_TRUE(answer);
    auto const& card = (*answer)["cards"][0];
    EXPECT_EQ(card["items"][0]["title"], "g1 1");
    EXPECT_EQ(card["error"], nullptr);
    EXPECT_EQ(card["stale"], false);
    EXPECT_EQ(card["category"], "general");
    EXPECT_EQ(card["sourceName"], "Name g1");
    // The time is written in UTC with a numeric offset, not with a "Z".
    EXPECT_TRUE(card["updatedAt"].get<std::string>().ends_with("+00:00"));
    // The order of the members can be seen only in the serialized text, since comparing JSON
    // objects ignores it: "cards" must come first and "categories" directly after it.
    auto dumped = answer->dump();
    EXPECT_TRUE(dumped.starts_with(R"({"cards":)"));
    EXPECT_NE(dumped.find(R"(],"categories":[)"), std::string::npos);

    // An argument of the wrong type fails the command as a whole, with the text a caller sees,
    // instead of being taken as no filter.
    auto rejected = harness.invoke("get_trends", { { "category", 5 } });
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(), "invalid args `category` for command `get_trends`: invalid type: integer `5`, expected a string");
}

TEST(GetTrends, BaseOverrideIsTrimmedAndBlankFallsBack)
{
    testing::LoopbackServer server;
    serve_routes(server.server());
    server.start();
    // The setting points nowhere: only the override can reach the server.
    testing::TrendsHarness harness("RSSHUB_BASE_URL=http://127.0.0.1:9", config({ source("g1", "general") }));

    // Surrounding spaces go first and the trailing slashes after them, so "  origin//  " becomes
    // the bare origin. The setting in the first test kept its slash; the override does not.
    auto answer = harness.invoke("get_trends", { { "rsshubBaseUrl", "  " + server.origin() + "//  " } });
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["rsshubBaseUrl"], server.origin());
    EXPECT_EQ(card_ids(*answer), std::vector<std::string> { "g1" });

    // Only slashes are left once the blanks are gone, and stripping those leaves nothing, so the
    // setting is used again. The failed fetch from port 9 then proves which base was asked,
    // because the error begins with the requested URL.
    answer = harness.invoke("get_trends", { { "rsshubBaseUrl", "///" } });
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["rsshubBaseUrl"], "http://127.0.0.1:9");
    ASSERT_EQ((*answer)["failedSources"].size(), 1u);
    EXPECT_TRUE((*answer)["failedSources"][0]["error"].get<std::string>().starts_with(
        "http://127.0.0.1:9/r/g1?format=json: network_error:"));
}

// Sends one refresh over eleven sources, each with a different kind of answer, and sorts them into
// cards and failures. The list of request targets then shows how the URLs were built, which the
// answer does not reveal for sources that succeed.
TEST(GetTrends, SourceFailuresAndFeedKinds)
{
    testing::LoopbackServer server;
    auto& http = server.server();
    std::mutex mutex;
    std::vector<std::string> targets;
    // Recorded before the answer goes out: a logger runs after it, when the
    // command may already have finished.
    http.set_pre_routing_handler([&](httplib::Request const& request, httplib::Response&) {
        std::lock_guard lock(mutex);
        targets.push_back(request.target);
        // Unhandled lets the request go on to its normal route; this handler just takes notes.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    serve_routes(http);
    http.Get("/missing", [](auto const&, httplib::Response& response) { response.status = 404; });
    // A valid feed with no items counts as a failure, "empty_source", and not as an empty card.
    http.Get("/empty", [](auto const&, httplib::Response& response) { response.set_content(R"({"items": []})", "application/json"); });
    // Labelled as JSON but not parseable: the error is of the kind config_error, where transport
    // and status failures are network_error.
    http.Get("/not-json", [](auto const&, httplib::Response& response) { response.set_content("<rss/>", "application/json"); });
    // The body is recognised as JSON in spite of its text/html label and the white space in front,
    // so this source must give a card.
    http.Get("/json-as-html", [](auto const&, httplib::Response& response) { response.set_content("\n  " + json_feed("html"), "text/html"); });
    // Parses as JSON, but a bare array has no "items" member, so it ends as an empty source rather
    // than as a parse error.
    http.Get("/array", [](auto const&, httplib::Response& response) { response.set_content(R"([{"title": "x"}])", "text/plain"); });
    // Fifteen items, more than either limit checked below, so that cutting the list can be seen.
    http.Get("/many", [](auto const&, httplib::Response& response) { response.set_content(json_feed("many", 15), "application/json"); });
    // The four bytes of the title are "你好" in GBK and are not valid UTF-8. The right title can
    // come out only if the charset of the header is applied before the feed is read.
    http.Get("/gbk", [](auto const&, httplib::Response& response) {
        response.set_content("<rss><item><title>\xC4\xE3\xBA\xC3</title><link>http://gbk.test/1</link></item></rss>",
            "application/rss+xml; charset=gbk");
    });
    // The target is one of the routes of serve_routes(), so a followed redirect shows as the title
    // "moved 1".
    http.Get("/moved", [&](auto const&, httplib::Response& response) { response.set_redirect(server.origin() + "/r/moved"); });
    http.Get(R"(/zyw/hot/(.+))", [](auto const&, httplib::Response& response) { response.set_content(json_feed("hot"), "application/json"); });
    server.start();

    auto const o = server.origin();
    // "chinese_route" joins a doubled leading slash to the base and has a null url, which must
    // count as no url. "no_route" has neither url nor route, so the base itself is asked, and no
    // handler exists for "/".
    testing::TrendsHarness harness("RSSHUB_BASE_URL=" + o,
        config({
            source("missing", "general", R"("url": ")" + o + R"(/missing")"),
            source("empty", "general", R"("url": ")" + o + R"(/empty")"),
            source("not_json", "general", R"("url": ")" + o + R"(/not-json")"),
            source("json_as_html", "general", R"("url": ")" + o + R"(/json-as-html")"),
            source("array", "general", R"("url": ")" + o + R"(/array")"),
            source("limit_zero", "general", R"("url": ")" + o + R"(/many?q=AI", "limit": 0)"),
            source("no_limit", "general", R"("url": ")" + o + R"(/many", "prefer_json": false)"),
            source("gbk", "general", R"("url": ")" + o + R"(/gbk")"),
            source("moved", "general", R"("url": ")" + o + R"(/moved")"),
            source("chinese_route", "general", R"("route": "//zyw/hot/今日头条", "url": null)"),
            source("no_route", "general", R"("limit": 3)"),
        }));

    auto answer = harness.invoke("get_trends");
    ASSERT_TRUE(answer) << answer.error();
    // The surviving cards keep the configuration order, with the failed sources simply left out.
    EXPECT_EQ(card_ids(*answer), (std::vector<std::string> { "json_as_html", "limit_zero", "no_limit", "gbk", "moved", "chinese_route" }));
    // Keyed by id so that each error can be checked by name. Looking up an id that did not fail
    // gives an empty string, which fails the comparison below without throwing.
    std::map<std::string, std::string> errors;
    for (auto const& failed : (*answer)["failedSources"])
        errors[failed["sourceId"]] = failed["error"];
    // The requested URL appears twice: once as the prefix naming the attempt, and once inside the
    // status message.
    EXPECT_EQ(errors["missing"], o + "/missing?format=json: network_error:HTTP status client error (404) for url (" + o + "/missing?format=json)");
    EXPECT_EQ(errors["empty"], o + "/empty?format=json: network_error:empty_source");
    EXPECT_TRUE(errors["not_json"].starts_with(o + "/not-json?format=json: config_error:")) << errors["not_json"];
    EXPECT_EQ(errors["array"], o + "/array?format=json: network_error:empty_source");
    EXPECT_EQ(errors["no_route"], o + "/?format=json: network_error:HTTP status client error (404) for url (" + o + "/?format=json)");
    EXPECT_EQ((*answer)["publicStatus"],
        (nlohmann::json { { "available", 6 }, { "failed", 5 }, { "missing", 0 }, { "total", 11 } }));

    // Returns a copy of the card, or null when the id has none. "items" of a null has size 0, so a
    // missing card fails the size checks rather than ending the test run.
    auto card = [&](std::string_view id) {
        for (auto const& each : (*answer)["cards"])
            if (each["sourceId"] == id)
                return each;
        return nlohmann::json();
    };
    // A limit of 0 is raised to one item.
    EXPECT_EQ(card("limit_zero")["items"].size(), 1u);
    // Without a limit, ten of the fifteen items are kept.
    EXPECT_EQ(card("no_limit")["items"].size(), 10u);
    EXPECT_EQ(card("gbk")["items"][0]["title"], "你好");
    EXPECT_EQ(card("moved")["items"][0]["title"], "moved 1");

    std::lock_guard lock(mutex);
    // A set, since sources are fetched side by side and the order of arrival is not fixed.
    std::set<std::string> seen(targets.begin(), targets.end());
    // A URL that already has a query gets "&format=json" appended, not a second question mark.
    EXPECT_TRUE(seen.contains("/many?q=AI&format=json"));
    // With "prefer_json" false the URL is requested unchanged.
    EXPECT_TRUE(seen.contains("/many"));
    // The doubled slash of the route became one, and each Chinese character became three escaped
    // bytes.
    EXPECT_TRUE(seen.contains("/zyw/hot/%E4%BB%8A%E6%97%A5%E5%A4%B4%E6%9D%A1?format=json"));
}

// httplib's pool for accepted connections, counting those open: a
// connection counts from its accept, before any handler of it runs, until
// its answer is given. Every answer closes its connection, so a fetch can
// only end, and the next one start, after its connection stopped counting.
class OpenConnections : public httplib::ThreadPool {
public:
    // `requests` must be the exact number of requests to come, because the last ones are let go by
    // counting down to it. Handlers block inside worker threads, so there are far more threads
    // (64) than requests; too few would leave accepted connections waiting for a thread and the
    // held ones waiting for them.
    explicit OpenConnections(int requests)
        : httplib::ThreadPool(64)
        , m_unanswered(requests)
    {
    }

    // httplib calls this for each accepted connection. It is counted here, before a worker takes
    // it, so the peak does not depend on how soon a thread gets to run.
    void enqueue(std::function<void()> connection) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_peak = std::max(m_peak, ++m_open);
            m_changed.notify_all();
        }
        // Called after the lock is released, so a worker that starts at once can enter
        // answer_when_open() without waiting for this thread.
        httplib::ThreadPool::enqueue(std::move(connection));
    }

    // Holds a request until `at_once` connections are open, or all that are
    // still to be answered, then answers it.
    void answer_when_open(int at_once, httplib::Response& response)
    {
        std::unique_lock lock(m_mutex);
        // With 12 requests and at_once 8, eight open connections let one answer go, leaving 7 open
        // and 11 unanswered; the rest wait for a ninth connection. After the twelfth is accepted,
        // open and unanswered are equal and fall together, so the condition stays true for all
        // that remain. Answering can never make the condition true for another waiter, which is
        // why only enqueue() notifies.
        m_changed.wait(lock, [&] { return m_open >= std::min(at_once, m_unanswered); });
        // Counted down before the answer leaves. Done after it, the client could open its next
        // connection first, and the peak would read 9 with only eight fetches running.
        --m_open;
        --m_unanswered;
        // Keeps one request to one connection. A connection kept alive could carry a second
        // request without passing enqueue(), and m_open would then be lowered twice for one
        // increase.
        response.set_header("Connection", "close");
    }

    int peak()
    {
        std::lock_guard lock(m_mutex);
        return m_peak;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Requests still to be answered, including those that have not connected yet.
    int m_unanswered;
    int m_open { 0 };
    // Highest value m_open has reached; it is never lowered.
    int m_peak { 0 };
};

// Every source was asked at once, beyond the eight a refresh may have open.
TEST(GetTrends, AtMostEightConnectionsOpenAtOnceAndCardsInConfigurationOrder)
{
    // Must be above eight, or the peak could not show whether a limit exists.
    constexpr int count = 12;
    OpenConnections* connections = nullptr;
    testing::LoopbackServer server;
    // Has to be set before start(), since httplib makes its queue when it begins to listen.
    // httplib owns the queue and destroys it when listening ends, so `connections` may be used
    // only while the server is running.
    server.server().new_task_queue = [&] { return connections = new OpenConnections(count); };
    server.server().Get(R"(/slow/(\d+))", [&](httplib::Request const& request, httplib::Response& response) {
        connections->answer_when_open(8, response);
        response.set_content(json_feed("slow " + request.matches[1].str()), "application/json");
    });
    server.start();

    std::vector<std::string> sources;
    std::vector<std::string> want;
    for (int n = 0; n < count; ++n) {
        auto id = "s" + std::to_string(n);
        sources.push_back(source(id, "general", R"("route": "/slow/)" + std::to_string(n) + R"(")"));
        // The configuration order. Held requests wake in no fixed order, so the cards match this
        // only if the refresh puts them back in place.
        want.push_back(id);
    }
    testing::TrendsHarness harness("RSSHUB_BASE_URL=" + server.origin(), config(sources));
    // Only ends a run that hangs: a refresh that opens fewer than eight
    // would wait here.
    harness.context().trend_request_time_limit = 120s;
    auto answer = harness.invoke("get_trends");
    ASSERT_TRUE(answer);
    EXPECT_EQ(card_ids(*answer), want);
    // Equality checks both sides: a ninth connection would have raised the peak as it was
    // accepted, and fewer than eight would not have released the first answer.
    EXPECT_EQ(connections->peak(), 8);
}

// A port that refuses every connection: bound, never listening.
class RefusingPort {
public:
    RefusingPort()
        : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // The port stays zero, which asks the system for any free one.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // getsockname() must follow a successful bind(), as it reads back the port that was
        // chosen. `size` goes in as the room available and comes out as the length written.
        if (::bind(m_socket.get(), reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback port");
        m_origin = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    std::string const& origin() const { return m_origin; }

private:
    // Held as long as the object lives: closing the socket would free the port, and another
    // process could take it and start to listen.
    UniqueFd m_socket;
    std::string m_origin;
};

// Every source failing at once: the load ends with each one failed and
// counted, each asked once, and the configured sources still listed.
TEST(GetTrends, EverySourceFailingIsCountedAndAskedOnce)
{
    std::mutex mutex;
    std::vector<std::string> targets;
    testing::LoopbackServer server;
    server.server().Get(R"(/down/\d+)", [&](httplib::Request const& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        targets.push_back(request.path);
        response.status = 503;
    });
    server.start();
    RefusingPort refusing;

    std::vector<std::string> sources;
    for (int n = 0; n < 4; ++n) {
        // Even numbers reach the server and get a 503, odd ones are refused at connection. Sources
        // 0 and 2 can therefore be recorded by the handler, 1 and 3 cannot.
        auto url = (n % 2 ? refusing.origin() : server.origin()) + "/down/" + std::to_string(n);
        sources.push_back(source("s" + std::to_string(n), "general", R"("url": ")" + url + R"(", "prefer_json": false)"));
    }
    testing::TrendsHarness harness("RSSHUB_BASE_URL=" + server.origin(), config(sources));
    auto answer = harness.invoke("get_trends");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["cards"], nlohmann::json::array());
    EXPECT_EQ((*answer)["publicStatus"], (nlohmann::json { { "available", 0 }, { "failed", 4 }, { "missing", 0 }, { "total", 4 } }));
    EXPECT_EQ((*answer)["sources"].size(), 4u);
    auto const& failed = (*answer)["failedSources"];
    ASSERT_EQ(failed.size(), 4u);
    // Failures are listed in configuration order too, so entry n belongs to source n.
    for (int n = 0; n < 4; ++n) {
        auto error = failed[n]["error"].get<std::string>();
        EXPECT_EQ(failed[n]["sourceId"], "s" + std::to_string(n));
        // The status text is fixed, so it is matched in full; for a refused connection only the
        // kind of the error is checked.
        EXPECT_TRUE(error.find(n % 2 ? "network_error:" : "network_error:HTTP status server error (503)") != std::string::npos)
            << error;
    }
    std::lock_guard lock(mutex);
    // Sorted because the requests may arrive either way round. A vector, unlike a set, would also
    // show a request made twice.
    std::ranges::sort(targets);
    EXPECT_EQ(targets, (std::vector<std::string> { "/down/0", "/down/2" }));
}

TEST(GetTrends, HangingSourceFailsAfterTheTimeOutWhileOthersArrive)
{
    std::mutex mutex;
    std::condition_variable released_changed;
    bool released = false;
    testing::LoopbackServer server;
    serve_routes(server.server());
    server.server().Get("/hang", [&](auto const&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        // Waits on a flag, so a release that comes before the wait starts is not lost.
        released_changed.wait(lock, [&] { return released; });
        response.set_content(json_feed("late"), "application/json");
    });
    server.start();
    testing::TrendsHarness harness("RSSHUB_BASE_URL=" + server.origin(),
        config({ source("hang", "general", R"("route": "/hang")"), source("quick", "general") }));
    // Half the shipped limit: the quick source shares it, and on a busy
    // machine a loopback answer has taken over a second.
    harness.context().trend_request_time_limit = 4s;

    auto answer = harness.invoke("get_trends");
    {
        // The release stands before the first ASSERT, which would return from the test: the worker
        // would stay blocked in the handler, and shutting the server down waits for its workers.
        std::lock_guard lock(mutex);
        released = true;
    }
    released_changed.notify_all();
    ASSERT_TRUE(answer);
    // The card of the quick source is kept, although the refresh had to wait for the other one to
    // run out of time.
    EXPECT_EQ(card_ids(*answer), std::vector<std::string> { "quick" });
    ASSERT_EQ((*answer)["failedSources"].size(), 1u);
    auto error = (*answer)["failedSources"][0]["error"].get<std::string>();
    EXPECT_TRUE(error.starts_with(server.origin() + "/hang?format=json: network_error:")) << error;
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

// A fetch that ends abnormally leaves no card and no failure entry, but the
// source still counts in the total.
TEST(GetTrends, AbnormalEndCountsOnlyInTheTotal)
{
    TaskPool pool;
    platform::SystemClock clock;
    auto text = config({ source("a", "general"), source("boom", "general"), source("c", "general") });
    // Stands in for the network: it returns a ready card with one item, and for "boom" it throws,
    // which is different from the reported failures of the other tests.
    SourceFetcher fetch = [](TrendSource const& source, std::optional<std::string_view>) {
        if (source.id == "boom")
            throw std::runtime_error("fault inside the fetch");
        return TrendCard { source.id, source.name, source.category, "2024-01-01T00:00:00+00:00", false, std::nullopt,
            { TrendItem { "1", 1, "t", "", "", std::nullopt, std::nullopt } } };
    };
    auto answer = refresh_trends(text, {}, {}, pool, fetch);
    ASSERT_TRUE(answer);
    EXPECT_EQ(card_ids(*answer), (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ((*answer)["failedSources"], nlohmann::json::array());
    // "failed" is 1 while failedSources is empty, so the length of that list cannot be taken for
    // the count: 2 available and 1 failed make the total of 3.
    EXPECT_EQ((*answer)["publicStatus"], (nlohmann::json { { "available", 2 }, { "failed", 1 }, { "missing", 0 }, { "total", 3 } }));

    // A configuration that cannot be read fails the whole call, unlike a source that cannot be
    // fetched.
    auto broken = refresh_trends(R"({"categories": []})", {}, {}, pool, fetch);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text(), "config_error:missing field `sources`");
}

TEST(GetTrends, TessInvokeReadsTheTrendConfigOption)
{
    testing::LoopbackServer server;
    serve_routes(server.server());
    server.start();
    testing::TempDir dir;
    auto config_file = dir.path() / "trends.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the child process reads it.
    std::ofstream(config_file) << config({ source("g1", "general"), source("t1", "tech") });

    // The single quotes keep the shell from touching the double quotes of the JSON. The server is
    // passed as the override, so the child needs no setting for its base.
    auto command = std::string(TESS_INVOKE_PATH) + " --data-dir " + (dir.path() / "data").string() + " --trend-config "
        + config_file.string() + " get_trends '{\"rsshubBaseUrl\":\"" + server.origin() + "\"}'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    // fread() returns 0 at the end of the output, which ends the loop; a short read is appended
    // with its real length.
    while (auto read = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, read);
    // The pipe carries standard output alone, and parse() accepts nothing besides one JSON value,
    // so a stray line printed there would fail the test.
    auto answer = nlohmann::json::parse(output);
    EXPECT_EQ(card_ids(answer), (std::vector<std::string> { "g1", "t1" }));
    EXPECT_EQ(answer["rsshubBaseUrl"], server.origin());
}

// A feed item of 1,000,000 nested arrays ended the process: the item list
// was copied, recursively. A feed of a million empty items became some
// 100 MiB of tree, eight of them at once on a refresh.
TEST(GetTrends, TessInvokeAnswersADeepOrWideFeedAsAFailedSource)
{
    // One more element than the 1,000,000 values that the expected refusal names.
    auto const wide = R"({"items": )" + tess::testing::empty_objects_array(1'000'001) + "}";
    struct Case {
        std::string_view name;
        std::string feed;
        std::string refusal;
    };
    // One feed is extreme in depth and the other in width, and each must hit its own limit. Both
    // are well-formed JSON, so the refusal comes from the limit and not from a syntax error.
    Case const cases[] = {
        { "1,000,000 levels", R"({"items": [)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "]}",
            "config_error:nesting deeper than 512 levels" },
        { "1,000,001 empty items", wide, "config_error:more than 1000000 values" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LoopbackServer server;
        serve_routes(server.server());
        server.server().Get("/hostile", [&](auto const&, httplib::Response& response) { response.set_content(c.feed, "application/json"); });
        server.start();
        testing::TempDir dir;
        auto config_file = dir.path() / "trends.json";
        std::ofstream(config_file) << config({ source("g1", "general"), source("hostile", "general", R"("url": ")" + server.origin() + R"(/hostile")") });

        auto run = testing::run_command(std::string(TESS_INVOKE_PATH) + " --data-dir " + (dir.path() / "data").string()
            + " --trend-config " + config_file.string() + " get_trends '{\"rsshubBaseUrl\":\"" + server.origin() + "\"}'");
        // Exit status 0 shows that the child survived the feed and treated it as an ordinary
        // failed source.
        ASSERT_EQ(run.status, 0) << run.output;
        auto answer = nlohmann::json::parse(run.output);
        // The harmless source of the same refresh must still deliver its card.
        EXPECT_EQ(card_ids(answer), (std::vector<std::string> { "g1" }));
        ASSERT_EQ(answer["failedSources"].size(), 1u);
        EXPECT_EQ(answer["failedSources"][0]["sourceId"], "hostile");
        EXPECT_EQ(answer["failedSources"][0]["error"], server.origin() + "/hostile?format=json: " + c.refusal);
    }
}

}
}
