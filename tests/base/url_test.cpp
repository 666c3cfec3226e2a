/*
 * Checks link handling from plain acceptance up to full parsing. ensure_http_url accepts or
 * refuses a text and hands it back; parse_url splits a text into the normalised parts of a Url,
 * and url_text joins those parts again. url_host and url_query_pairs start from the link's text
 * and answer one part of it. The tests share no state, but the write-back test relies on
 * parse_url, so a parsing fault shows there too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/url.hpp"

namespace tess {

// Expectations checked against the WHATWG parser of Node's `new URL()`.
TEST(UrlCheck, AcceptsWhatABrowserParsesAsHttpWithAHost)
{
    struct Case {
        std::string_view input;
        bool accepted;
    };
    Case const cases[] = {
        { "HTTPS://EXAMPLE.COM/a b", true },
        { "https:example.com", true },
        { "http://a.b:0080/", true },
        { "http://1.2.3.4/", true },
        { "http://0x7f.1/", true },
        { "http://1.2.3/", true },
        { "http://[::1]:8080/", true },
        { "http://user:pw@host/", true },
        { "http://a.b\\path", true },
        { "https:\\\\a.b", true },
        { "\thttps://a.b\n", true },
        { "ht\ttps://a.b", true },
        { "http://例子.测试/", true },
        { "http://%41.com/", true },
        { "ftp://a.com", false },
        { "file:///etc/hostname", false },
        { "javascript:alert(1)", false },
        { "https:", false },
        { "https://", false },
        { "example.com", false },
        { "", false },
        { "\u3000https://a.b", false },
        { "http://:80/", false },
        { "http://a.b:99999/", false },
        { "http://a.b:80:90/", false },
        { "http://1.2.3.256/", false },
        { "http://999999999999/", false },
        { "http://a.1/", false },
        { "http://a b/", false },
        { "http://a%20b/", false },
        { "http://a<b/", false },
        { "http://[::1/", false },
        { "http://[::]/", true },
        { "http://[1:2:3:4:5:6:7::]/", true },
        { "http://[::1:2:3:4:5:6:7]/", true },
        { "http://[::ffff:1.2.3.4]/", true },
        { "http://[1:2:3:4:5:6:1.2.3.4]/", true },
        { "http://[:::]/", false },
        { "http://[1::2::3]/", false },
        { "http://[1:2]/", false },
        { "http://[1:2:3:4:5:6:7:8:9]/", false },
        { "http://[1:2:3:4:5:6::7:8]/", false },
        { "http://[12345::]/", false },
        { "http://[::1.2.3]/", false },
        { "http://[::1.2.3.4.5]/", false },
        { "http://[::1.02.3.4]/", false },
        { "http://[1:]/", false },
        // Hosts go through the IDNA mapping first, as in a browser.
        { "http://\u2615.com/", true },
        { "http://\uFF21\uFF22\uFF23.com/", true },
        { "http://1.2.3.\uFF14/", true },
        { "http://a\u200Bb/", true },
        { "http://-a-.com/", true },
        { "http://1.2.3.\uFF12\uFF15\uFF16/", false },
        { "http://a\uFF0Fb/", false },
        { "http://a\u3000b/", false },
        { "http://a\u00A0b/", false },
        { "http://\u00AD/", false },
        { "http://%ef%bc%8f/", false },
        { "http://a\u200Cb.com/", false },
        { "http://xn--/", false },
        { "http://xn--a.com/", false },
        { "http://user@/", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        auto result = ensure_http_url(c.input);
        EXPECT_EQ(result.has_value(), c.accepted);
        if (!result) {
            EXPECT_EQ(result.error().text(), "invalid_url");
        }
    }
}

TEST(UrlCheck, AnswersTheCallersTextTrimmedNotNormalised)
{
    EXPECT_EQ(ensure_http_url("  https://a.b/x  ").value(), "https://a.b/x");
    EXPECT_EQ(ensure_http_url("HTTPS://EXAMPLE.COM/a b").value(), "HTTPS://EXAMPLE.COM/a b");
}

// The parts as Node's `new URL()` gives them (host, pathname, search).
TEST(Url, ReadsThePartsAsABrowserDoes)
{
    // A row without a Url means parse_url must refuse the text. That differs from a Url with an
    // empty host, which file and mailto links rightly give.
    struct Case {
        std::string_view input;
        std::optional<Url> want;
    };
    // The query defaults to none, not to an empty string: a link ending in "/" has no query, one
    // ending in "/?" has an empty one, and the rows tell them apart.
    auto url = [](std::string scheme, std::string host, std::string path, std::optional<std::string> query = {}) {
        return std::optional(Url { std::move(scheme), std::move(host), std::move(path), std::move(query) });
    };
    using namespace std::string_view_literals;
    // Dot segments are resolved in their encoded form too: /x/%2e%2E/y/. drops x and ends as /y/,
    // the last dot leaving its slash. Other escapes stay as written, even the malformed %zz. The
    // row with a NUL needs its sv suffix: as a plain literal it would end at the NUL and test an
    // ordinary, accepted link.
    Case const cases[] = {
        { "HTTPS://User:pw@WWW.Example.COM:443/a/./b/../c?x=1#f", url("https", "www.example.com", "/a/c", "x=1") },
        { "https:example.com", url("https", "example.com", "/") },
        { "https:////example.com/x", url("https", "example.com", "/x") },
        { "http://a.b\\x\\..\\y", url("http", "a.b", "/y") },
        { "http://a.b/x/%2e%2E/y/.", url("http", "a.b", "/y/") },
        { "http://a.b/%zz/a b", url("http", "a.b", "/%zz/a b") },
        { "http://a.b/#?x", url("http", "a.b", "/") },
        { "http://a.b/?", url("http", "a.b", "/", "") },
        { " \thttp://a.\nb/ ", url("http", "a.b", "/") },
        { "http://0x7f.1/", url("http", "127.0.0.1", "/") },
        { "http://1.2.3/", url("http", "1.2.0.3", "/") },
        { "http://[::1]:8080/p", url("http", "[::1]", "/p") },
        { "http://a.b:65535/", url("http", "a.b", "/") },
        { "http://\uFF25\uFF38.com/", url("http", "ex.com", "/") },
        { "http://例子.测试/", url("http", "xn--fsqu00a.xn--0zwm56d", "/") },
        { "http://%41.com/", url("http", "a.com", "/") },
        // Look-alike hosts: only what follows the last "@" is the host.
        { "https://www.douyin.com@evil.example/x", url("https", "evil.example", "/x") },
        { "https://a@www.douyin.com@evil.example/", url("https", "evil.example", "/") },
        { "https://www.douyin.com%2F@evil.example/", url("https", "evil.example", "/") },
        { "https://www.douyin.com.evil.example/", url("https", "www.douyin.com.evil.example", "/") },
        { "https://evil.example\\@www.douyin.com/", url("https", "evil.example", "/@www.douyin.com/") },
        { "https://www.douyin.com\0.evil.example/"sv, std::nullopt },
        { "https://www.douyin.com%00.evil.example/", std::nullopt },
        { "http://a.b:65536/", std::nullopt },
        { "http://a.b:8o/", std::nullopt },
        { "http://user@/", std::nullopt },
        { "http://:80/", std::nullopt },
        { "http://[::1%25eth0]/", std::nullopt },
        { "1http://a.b/", std::nullopt },
        { "//a.b/x", std::nullopt },
        { "", std::nullopt },
        // File URLs: "localhost" is no host; dot segments apply; bytes stay encoded.
        { "file:///data/./a/../x%20y.png", url("file", "", "/data/x%20y.png") },
        { "FILE://LOCALHOST/data/x.png", url("file", "", "/data/x.png") },
        { "file://otherhost/x", url("file", "otherhost", "/x") },
        { "file:/data/x", url("file", "", "/data/x") },
        { "file:data/x", url("file", "", "/data/x") },
        { "file:////x", url("file", "", "//x") },
        { "file://user@host/x", std::nullopt },
        // Other schemes: the host as written, "\" is no separator, an opaque path stays.
        { "asset://localhost/%2Fx.png?v=1#f", url("asset", "localhost", "/%2Fx.png", "v=1") },
        { "asset://User@Host:1/a/../b\\..\\c", url("asset", "Host", "/b\\..\\c") },
        { "asset:x.png", url("asset", "", "x.png") },
        { "asset:///x.png", url("asset", "", "/x.png") },
        { "mailto:a@b.c", url("mailto", "", "a@b.c") },
        { "data:image/png;base64,AAAA", url("data", "", "image/png;base64,AAAA") },
        { "asset://a b/x", std::nullopt },
        { "asset://a:b/x", std::nullopt },
        { "asset://:1/x", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        auto parsed = parse_url(c.input);
        // Has to stop the test on a mismatch: below, a parsed value is taken as proof that the row
        // holds a Url to read.
        ASSERT_EQ(parsed.has_value(), c.want.has_value());
        if (parsed) {
            // User information, port and fragment are not compared here; the written text in the
            // next test covers them.
            EXPECT_EQ(parsed->scheme, c.want->scheme);
            EXPECT_EQ(parsed->host, c.want->host);
            EXPECT_EQ(parsed->path, c.want->path);
            EXPECT_EQ(parsed->query, c.want->query);
        }
    }
}

// Written back as Node's `new URL().href` writes them, but for the bytes a
// browser would escape.
TEST(Url, WritesItBackAsABrowserDoes)
{
    struct Case {
        std::string_view input;
        std::string_view want;
    };
    // A port is read as a number and dropped when it is the scheme's default: 0080 becomes 80 and
    // vanishes for http, 08080 becomes 8080 and stays, and 80 stays for https. The asset scheme
    // has no default, so its 80 stays. In asset:/.//x the path is //x; written without the "/." it
    // would read back as host x.
    Case const cases[] = {
        { "HTTPS://User:pw@WWW.Example.COM:443/a/./b/../c?x=1#f", "https://User:pw@www.example.com/a/c?x=1#f" },
        { "http://@a.b/", "http://a.b/" },
        { "http://a.b", "http://a.b/" },
        { "http://a.b:0080/", "http://a.b/" },
        { "http://a.b:08080", "http://a.b:8080/" },
        { "http://a.b:/x", "http://a.b/x" },
        { "https://a.b:80/", "https://a.b:80/" },
        { "ws://a.b:80/", "ws://a.b/" },
        { "wss://a.b:443/", "wss://a.b/" },
        { "ftp://a.b:21/", "ftp://a.b/" },
        { "http://[::1]:8080/p", "http://[::1]:8080/p" },
        { "http://[::1]:80/", "http://[::1]/" },
        { "http://a.b/?#", "http://a.b/?#" },
        { "http://a.b/x#y?z#w", "http://a.b/x#y?z#w" },
        { "http://a.b/%zz/\xE4 b?q=\xE4#\xE4", "http://a.b/%zz/\xE4 b?q=\xE4#\xE4" },
        { "http://例子.测试/", "http://xn--fsqu00a.xn--0zwm56d/" },
        { "FILE://LOCALHOST/x", "file:///x" },
        { "file://otherhost/x", "file://otherhost/x" },
        { "asset://User@Host:1/b", "asset://User@Host:1/b" },
        { "asset://h:80/b", "asset://h:80/b" },
        { "asset:x.png", "asset:x.png" },
        { "asset:/.//x", "asset:/.//x" },
        { "mailto:a@b.c", "mailto:a@b.c" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        auto parsed = parse_url(c.input);
        ASSERT_TRUE(parsed);
        auto written = url_text(*parsed);
        EXPECT_EQ(written, c.want);
        // Written text must be a fixed point: parsing and writing it again changes nothing. This
        // catches output that reads back as a different link, even where the expected text in the
        // row was wrong.
        auto again = parse_url(written);
        ASSERT_TRUE(again);
        EXPECT_EQ(url_text(*again), written);
    }
}

// The host decides which site a link's cookies and headers are for.
TEST(Url, HostOfALinkIsTheOneEveryReaderAgreesOn)
{
    using namespace std::string_view_literals;
    // A row without a host means the link names none, or that readers disagree on it.
    struct Case {
        std::string_view input;
        std::optional<std::string> host;
    };
    // url_host is stricter than parse_url, which reads evil.example from the link with a backslash
    // before the "@". A backslash counts against a link only before the path starts: b23.tv/a\b
    // still answers b23.tv, as the "/" has already ended the host. An IPv6 host keeps its brackets
    // and loses its port.
    Case const cases[] = {
        { "https://B23.tv/x", "b23.tv" },
        { "https://\uFF42" "23.tv/x", "b23.tv" },
        { "https://v.douyin.com.evil.example/x", "v.douyin.com.evil.example" },
        { "https://www.douyin.com@evil.example/x", "evil.example" },
        { "https://[::1]:8080/", "[::1]" },
        // A browser reads the "\" as the path's start, libcurl and Python as
        // part of the user information: the link names no host.
        { "https://evil.example\\@www.douyin.com/x", std::nullopt },
        { "https://b23.tv\\@evil.example/x", std::nullopt },
        { "https:\\\\b23.tv/x", std::nullopt },
        { "https://b23.tv/a\\b", "b23.tv" },
        { "https://b23.tv\0.evil.example/"sv, std::nullopt },
        { "file:///x", std::nullopt },
        { "mailto:a@b.c", std::nullopt },
        { "b23.tv/x", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        // Compares the optionals themselves, so an empty string in place of no host fails.
        EXPECT_EQ(url_host(c.input), c.host);
    }
}

TEST(Url, QueryPairsDecodeAsFormsWriteThem)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Empty pieces between "&" give no pair, but a piece with an empty name or value does. The
    // split is at the first "=", so h keeps 1=2. "+" becomes a space, %zz stays as it is, and %FF,
    // which is not valid UTF-8, becomes U+FFFD. The fragment's i=3 is left out.
    EXPECT_EQ(url_query_pairs("https://a.b/?a=1&&b=x+y&c&=d&e=%zz&f=%E4%B8%AD&g=%FF&h=1=2#i=3"),
        (Pairs { { "a", "1" }, { "b", "x y" }, { "c", "" }, { "", "d" }, { "e", "%zz" }, { "f", "中" },
            { "g", "\uFFFD" }, { "h", "1=2" } }));
    // A "?" after the "#" belongs to the fragment and starts no query.
    EXPECT_EQ(url_query_pairs("https://a.b/#?a=1"), Pairs {});
    // Text that is no URL gives an empty list, so the result alone cannot tell it from a link
    // without a query.
    EXPECT_EQ(url_query_pairs("not a url?a=1"), Pairs {});
}

}
