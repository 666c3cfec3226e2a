/*
 * Checks how text is taken out of a page and how a page is fetched, the latter through the
 * `get_trend_article` command or directly through `trend_article` where a test needs its own
 * client options. A local server offers one route per situation, such as a redirect, a foreign
 * charset, a broken body or a stall. The expected results are built by one helper, so each
 * comparison covers the whole answer. The server has to release its stalled handler before it can
 * be torn down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "support/loopback_server.hpp"
#include "trends/trend_article.hpp"
#include "trends/trend_http.hpp"
#include "trends_harness.hpp"

namespace tess {
namespace {

using namespace std::chrono_literals;

TEST(TrendArticle, ArticleText)
{
    struct Case {
        std::string_view name;
        std::string_view page;
        std::string_view want;
    };
    // The rows fix the order of the sources: article, main, description, then `og:description`.
    // One that yields no text gives way to the next, as with an article that holds just an image
    // or a description that is a single space. The order of the tags in the page does not matter,
    // nor that of the attributes within a tag.
    Case const cases[] = {
        { "article first", "<main>main</main><article class=a><h1>Title</h1><p>Body &amp; more</p></article>", "Title Body & more" },
        { "article of markup only, then main", "<article><img src=x></article><main> 正文 </main>", "正文" },
        { "description", R"(<meta name="viewport" content="width=device-width"><meta content="摘要" name="description">)", "摘要" },
        { "og:description", R"(<meta property="og:description" content="OG 摘要"><meta name="description" content=" ">)", "OG 摘要" },
        { "description before og:description", R"(<meta property="og:description" content="og"><meta name="description" content="plain">)", "plain" },
        // A page's viewport or charset declaration is no article text.
        { "other meta only", R"(<meta http-equiv="Content-Type" content="text/html; charset=gbk"><meta name="viewport" content="width=device-width">)", "" },
        { "nothing", "<p>loose text</p>", "" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(article_text(row.page), row.want);
    }
}

class ArticleServer {
public:
    ArticleServer()
    {
        auto& http = m_server.server();
        // The logger runs on server threads once per answered request, hence the atomic counter.
        http.set_logger([this](auto const&, auto const&) { ++m_requests; });
        http.Get("/page", [](auto const&, httplib::Response& response) {
            response.set_content("<html><article>  Hello   world </article></html>", "text/html");
        });
        http.Get("/gone", [](auto const&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<article>Not here, but text</article>", "text/html");
        });
        http.Get("/moved", [this](auto const&, httplib::Response& response) { response.set_redirect(origin() + "/page"); });
        http.Get("/to-file", [](auto const&, httplib::Response& response) { response.set_redirect("file:///etc/hostname"); });
        // These four bytes are not valid UTF-8. The test expects 你好, which comes out only if the
        // charset in the header is applied.
        http.Get("/gbk", [](auto const&, httplib::Response& response) {
            response.set_content("<main>\xC4\xE3\xBA\xC3</main>", "text/html; charset=gb2312");
        });
        // One character more than the 12,000 that are kept. Each takes three bytes in UTF-8, so a
        // limit counted in bytes would give a much shorter text.
        http.Get("/long", [](auto const&, httplib::Response& response) {
            std::string text;
            for (int i = 0; i < 12'001; ++i)
                text += "文";
            response.set_content("<article>" + text + "</article>", "text/html");
        });
        http.Get("/viewport", [](auto const&, httplib::Response& response) {
            response.set_content(R"(<head><meta name="viewport" content="width=device-width"></head><p>x</p>)", "text/html");
        });
        // The server decodes the path before it looks for a route, so a request for `/a%20b`
        // arrives here.
        http.Get("/a b", [](auto const&, httplib::Response& response) { response.set_content("<main>spaced</main>", "text/html"); });
        http.Get("/to-cut", [this](auto const&, httplib::Response& response) { response.set_redirect(origin() + "/cut"); });
        // Promises more than it sends, then drops the connection.
        http.Get("/cut", [](auto const&, httplib::Response& response) {
            // Announces 100 bytes and writes 12; returning false then ends the connection, so the
            // client sees a body that is too short.
            response.set_content_provider(100, "text/html", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write("<article>cut", 12);
                return false;
            });
        });
        // Sends a start, then nothing more until the server closes.
        http.Get("/stall", [this](auto const&, httplib::Response& response) {
            // The server calls this again and again, with the number of bytes sent so far as
            // `offset`. The first call sends 14 bytes, and the next one finds `offset` at 14 and
            // waits.
            response.set_chunked_content_provider("text/html", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("<article>start", 14);
                    return true;
                }
                std::unique_lock lock(m_mutex);
                m_closing_changed.wait(lock, [this] { return m_closing; });
                sink.done();
                return true;
            });
        });
        m_server.start();
    }

    // Wakes the stalled handler before the members are destroyed. Otherwise the server's own
    // destructor would wait for a handler that never returns.
    ~ArticleServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_closing_changed.notify_all();
    }
    ArticleServer(ArticleServer const&) = delete;
    ArticleServer& operator=(ArticleServer const&) = delete;

    std::string origin() const { return m_server.origin(); }
    int port() const { return m_server.port(); }
    int requests() const { return m_requests; }

private:
    std::mutex m_mutex;
    std::condition_variable m_closing_changed;
    bool m_closing { false };
    std::atomic<int> m_requests { 0 };
    // Last, so that it stops before what its handlers use goes.
    testing::LoopbackServer m_server;
};

// `ok` follows from the content: an answer with text is a success, one without is a failure whose
// reason stands in `error`.
nlohmann::json answer(std::string_view url, std::string_view content, std::string_view error)
{
    return { { "content", content }, { "error", error }, { "ok", !content.empty() }, { "url", url } };
}

TEST(TrendArticle, FetchesThePage)
{
    ArticleServer server;
    testing::TrendsHarness harness("", "");
    auto const o = server.origin();
    struct Case {
        std::string_view name;
        std::string url;
        nlohmann::json want;
    };
    std::string long_text;
    for (int i = 0; i < 12'000; ++i)
        long_text += "文";
    // `want` holds the address that the answer must report, often not the one asked for. White
    // space around it is trimmed, line breaks and tabs inside are removed, and a space becomes
    // `%20`. After a followed redirect it is the target, even if the body then fails, but a
    // refused redirect leaves the address that sent it.
    Case const cases[] = {
        { "white space around", " \u3000" + o + "/page\n", answer(o + "/page", "Hello world", "") },
        { "error page still read", o + "/gone", answer(o + "/gone", "Not here, but text", "") },
        { "final address after redirect", o + "/moved", answer(o + "/page", "Hello world", "") },
        { "charset decoded", o + "/gbk", answer(o + "/gbk", "你好", "") },
        { "cut to 12,000 characters", o + "/long", answer(o + "/long", long_text, "") },
        { "viewport is no content", o + "/viewport", answer(o + "/viewport", "", "empty_content") },
        { "space in the path", o + "/a b", answer(o + "/a%20b", "spaced", "") },
        { "line break inside", o + "/pa\n\tge", answer(o + "/page", "Hello world", "") },
        // A redirect never leaves http and https (see decisions.md: http-hardening).
        { "redirect to a file", o + "/to-file", answer(o + "/to-file", "", "fetch_failed") },
        // The response arrived; only its body could not be read.
        { "body cut short after a redirect", o + "/to-cut", answer(o + "/cut", "", "fetch_failed") },
        { "closed port", " http://127.0.0.1:9/x ", answer("http://127.0.0.1:9/x", "", "fetch_failed") },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto got = harness.invoke("get_trend_article", { { "request", { { "url", row.url } } } });
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, row.want);
    }
}

TEST(TrendArticle, InvalidUrlsSendNothing)
{
    ArticleServer server;
    testing::TrendsHarness harness("", "");
    std::string const cases[] = {
        "ftp://127.0.0.1/x",
        "file:///etc/passwd",
        "https://",
        server.origin().substr(7) + "/page",
        "",
    };
    for (auto const& url : cases) {
        SCOPED_TRACE(url);
        // Uses the array form of the request and adds spaces around the address, which the answer
        // must return without them.
        auto got = harness.invoke("get_trend_article", { { "request", nlohmann::json::array({ "  " + url + " " }) } });
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, answer(url, "", "invalid_url"));
    }
    EXPECT_EQ(server.requests(), 0);
    auto rejected = harness.invoke("get_trend_article", { { "request", nlohmann::json::object() } });
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(), "invalid args `request` for command `get_trend_article`: missing field `url`");
}

// The final address is answered as a browser's URL parser writes it.
TEST(TrendArticle, FinalAddressInNormalForm)
{
    ArticleServer server;
    auto options = trend_client_options(30s);
    // Sends connections for this host and port 80 to the test server, so the name need not
    // resolve. The expected address has scheme and host in lower case and no port, as 80 is the
    // default for http.
    options.connect_to = { "Page.TEST:80:127.0.0.1:" + std::to_string(server.port()) };
    EXPECT_EQ(trend_article("HTTP://Page.TEST:80/page", options), answer("http://page.test/page", "Hello world", ""));
}

// The headers and the start of the text arrive at once, so the 200 ms run out while the body is
// being read. The part already received is dropped, not returned as content.
TEST(TrendArticle, StallInTheBodyFailsAfterTheTimeOut)
{
    ArticleServer server;
    auto got = trend_article(server.origin() + "/stall", trend_client_options(200ms));
    EXPECT_EQ(got, answer(server.origin() + "/stall", "", "fetch_failed"));
}

}
}
