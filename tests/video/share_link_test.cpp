/*
 * Checks how pasted share text becomes a video address: a link is cut out of the text, Douyin
 * modal pages are rewritten to their /video/ form, and short links are followed to where they
 * lead. The string rules run from tables. The redirect tests keep a b23.tv address in the text, so
 * it is recognised as a short link, while the context's connect setting sends the requests to a
 * loopback server that records their headers.
 */
#include <gtest/gtest.h>

#include "support/loopback_server.hpp"
#include "support/test_context.hpp"
#include "video/share_link.hpp"

namespace tess {
namespace {

TEST(ShareLink, ExtractsTheFirstLinkOfAShareText)
{
    struct Case {
        char const* name;
        char const* text;
        char const* want;
    };
    // A link that is the whole text passes with just the outer blanks removed, so even a trailing
    // "。" stays. Inside a sentence the link ends at a blank, a full-width mark or a closing
    // parenthesis; an ASCII full stop can belong to a url and is kept.
    Case const cases[] = {
        { "sentence, link, sentence", "复制打开抖音，看看【作品】 https://v.douyin.com/iRNBho5/ 快来看", "https://v.douyin.com/iRNBho5/" },
        { "full-width comma after", "看 https://b23.tv/abc， 好看", "https://b23.tv/abc" },
        { "ideographic full stop", "看 https://b23.tv/abc。", "https://b23.tv/abc" },
        { "full-width question mark", "链接https://b23.tv/abc？", "https://b23.tv/abc" },
        { "closing parenthesis", "(see https://example.com/v)", "https://example.com/v" },
        { "ASCII full stop kept", "see https://example.com/v.", "https://example.com/v." },
        { "ideographic space ends it", "看https://example.com/v\u3000下一句", "https://example.com/v" },
        { "pasted alone, passes whole", "https://b23.tv/abc。", "https://b23.tv/abc。" },
        { "capital scheme alone passes whole", "  HTTPS://Example.com/v  ", "HTTPS://Example.com/v" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(extract_first_http_url(row.text), std::string(row.want));
    }
    // The scheme in capitals is accepted when the link stands alone, as in the table above, but is
    // not found inside a sentence.
    for (auto text : { "", "   ", "没有链接", "see HTTPS://example.com/v now", "ftp://example.com/x" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(extract_first_http_url(text), std::unexpected(DesktopToolError::invalid_url()));
    }
}

TEST(ShareLink, RewritesDouyinModalPagesWithoutARequest)
{
    testing::TestContext test;
    struct Case {
        char const* name;
        char const* text;
        char const* want;
    };
    // The id is decoded, trimmed and encoded again: "%20%2073123%20" becomes 73123, and "+" counts
    // as a blank. Encoding again keeps "1%2F..%3Fx" a single path segment; written decoded, its
    // slash and question mark would change the address.
    Case const cases[] = {
        { "modal id", "https://www.douyin.com/discover?modal_id=7312345", "https://www.douyin.com/video/7312345" },
        { "padded id", "https://www.douyin.com/discover?modal_id=%20%2073123%20", "https://www.douyin.com/video/73123" },
        { "first non-blank wins", "https://www.douyin.com/?modal_id=+&modal_id=11&modal_id=22", "https://www.douyin.com/video/11" },
        { "blank id left alone", "https://www.douyin.com/?modal_id=++", "https://www.douyin.com/?modal_id=++" },
        { "id cannot add a path", "https://www.douyin.com/?modal_id=1%2F..%3Fx", "https://www.douyin.com/video/1%2F..%3Fx" },
        { "other host untouched", "https://example.com/?modal_id=5", "https://example.com/?modal_id=5" },
        { "look-alike host untouched", "https://notdouyin.com/?modal_id=5", "https://notdouyin.com/?modal_id=5" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalize_video_tool_url(test.context(), row.text, std::nullopt), std::string(row.want));
    }
    // What extract_first_http_url reports as invalid_url comes out here as a tool_failed error
    // with a message to show.
    EXPECT_EQ(normalize_video_tool_url(test.context(), "no link here", std::nullopt),
        std::unexpected(DesktopToolError::tool_failed("没有识别到可解析的视频链接")));
}

// Hosts are compared without regard to case and by whole labels. "xb23.tv" ends in the right
// letters but has no dot before them, and a known name followed by further labels is another host.
TEST(ShareLink, ShortLinksAreMatchedByExactDomainOrSubdomain)
{
    EXPECT_TRUE(is_video_short_link("https://v.douyin.com/abc"));
    EXPECT_TRUE(is_video_short_link("https://xhslink.com/a/b"));
    EXPECT_TRUE(is_video_short_link("https://B23.tv/x"));
    EXPECT_FALSE(is_video_short_link("https://xb23.tv/x"));
    EXPECT_FALSE(is_video_short_link("https://v.douyin.com.evil.example/x"));
    EXPECT_FALSE(is_video_short_link("https://www.douyin.com/video/1"));
    // libcurl would follow this one to evil.example, with the link's cookie.
    EXPECT_FALSE(is_video_short_link("https://b23.tv\\@evil.example/x"));
}

// Serves a chain of redirects of chosen length and notes the cookie and user agent of each hop.
// resolve() wraps a path in share text and sends it through the whole normalisation.
class ShortLinkResolution : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& server = m_server.server();
        // /hop/2 leads to /hop/1, /hop/0 and then the final page, so /hop/n takes n + 1 redirects.
        // The headers are stored before the answer is sent and are there when resolve() returns.
        server.Get("/hop/(\\d+)", [this](httplib::Request const& request, httplib::Response& response) {
            int left = std::stoi(request.matches[1]);
            m_cookies.push_back(request.get_header_value("Cookie"));
            m_user_agents.push_back(request.get_header_value("User-Agent"));
            if (left == 0)
                response.set_redirect(m_server.origin() + "/video/final?x=1");
            else
                response.set_redirect("/hop/" + std::to_string(left - 1));
        });
        server.Get("/video/final", [](httplib::Request const&, httplib::Response& response) {
            response.set_content("<html>page</html>", "text/html");
        });
        server.Get("/gone", [](httplib::Request const&, httplib::Response& response) { response.status = 404; });
        m_server.start();
        m_context.emplace(m_test.context());
        // libcurl reads this as host:port:connect-host:connect-port: requests for b23.tv port 80
        // reach the loopback server while the url keeps its host.
        m_context->http_connect_to = { "b23.tv:80:127.0.0.1:" + std::to_string(m_server.port()) };
    }

    Result<std::string> resolve(std::string const& path, std::optional<std::string> cookie = std::nullopt)
    {
        // The scheme is http to match port 80 in the connect setting and the server, which speaks
        // no TLS.
        return normalize_video_tool_url(*m_context, "分享 http://b23.tv" + path + " 来看", cookie);
    }

    testing::TestContext m_test;
    testing::LoopbackServer m_server;
    std::optional<CommandContext> m_context;
    std::vector<std::string> m_cookies;
    std::vector<std::string> m_user_agents;
};

TEST_F(ShortLinkResolution, FollowsRedirectsToTheFinalUrl)
{
    // The last hop redirects to the server's own origin, so the answer carries the loopback
    // address and no longer b23.tv.
    EXPECT_EQ(resolve("/hop/2", "  SESSDATA=abc; bili_jct=def  "), m_server.origin() + "/video/final?x=1");
    ASSERT_FALSE(m_cookies.empty());
    EXPECT_EQ(m_cookies.front(), "SESSDATA=abc; bili_jct=def");
    EXPECT_NE(m_user_agents.front().find("Chrome/148.0.0.0"), std::string::npos);
}

TEST_F(ShortLinkResolution, AnErrorStatusIsStillTheAnswer)
{
    // With no redirect to follow, the short link resolves to itself; the 404 is not turned into an
    // error.
    EXPECT_EQ(resolve("/gone"), "http://b23.tv/gone");
}

TEST_F(ShortLinkResolution, MoreThanEightRedirectsFail)
{
    // Eight redirects lead to /hop/0 and a ninth to the final page, one more than allowed.
    auto result = resolve("/hop/8");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text().starts_with("network_error:")) << result.error().text();
}

TEST_F(ShortLinkResolution, ACookieWithALineBreakFailsBeforeAnyRequest)
{
    auto result = resolve("/hop/0", "a=1\nb=2");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text().starts_with("network_error:")) << result.error().text();
    // The hop handler stores an entry per request, even for an empty cookie, so an empty list
    // shows that none arrived.
    EXPECT_TRUE(m_cookies.empty());
}

}
}
