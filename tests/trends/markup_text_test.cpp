/*
 * Checks the text helpers beneath the feed reader: stripping markup, picking tags and attributes,
 * reading dates, decoding bodies by charset, and escaping request URLs. They are plain functions,
 * so the tests are chiefly tables of input and expected output, with the row named by SCOPED_TRACE
 * when it fails. A common thread is input that cannot be understood: dates and URLs are handed on
 * as far as possible, and bad bytes are replaced, rather than the whole being refused. The last
 * test feeds the XML reader a large body that is never closed.
 */
#include <gtest/gtest.h>

#include <array>

#include "base/body_text.hpp"
#include "trends/date_text.hpp"
#include "trends/feed_parser.hpp"
#include "trends/markup_text.hpp"
#include "trends/trend_http.hpp"

namespace tess {
namespace {

struct TextCase {
    std::string_view name;
    std::string_view input;
    std::string_view want;
};

TEST(MarkupText, StripHtml)
{
    // Tags are removed before entities are decoded, so "&lt;p&gt;" comes out as a visible "<p>"
    // and is not stripped in the same pass. "&amp;" is decoded before "&lt;", which takes
    // "&amp;lt;" to "&lt;" and on to "<" in a single call. Each tag leaves a space behind, so that
    // "a<br>b" does not run together as "ab".
    TextCase const cases[] = {
        { "white space collapses", "  two\n\t words  ", "two words" },
        { "script then word", "<script type=\"x\">var a = '<b>';</script>word", "word" },
        { "style is dropped", "<STYLE>p { color: red }</STYLE>text", "text" },
        { "escaped markup survives one pass", "&lt;p&gt;Hello&lt;/p&gt;", "<p>Hello</p>" },
        { "doubly escaped less-than", "&amp;lt;", "<" },
        { "other entities untouched", "&copy; &#169; &nbsp;x", "&copy; &#169; x" },
        { "ideographic space is white space", "甲\u3000乙", "甲 乙" },
        { "tags become spaces", "a<br>b<p>c</p>", "a b c" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(strip_html(row.input), row.want);
    }
    // The second pass sees the decoded "<p>" as a real tag and removes it, so calling the function
    // twice is not the same as calling it once.
    EXPECT_EQ(strip_html(strip_html("&lt;p&gt;Hello&lt;/p&gt;")), "Hello");
}

TEST(MarkupText, FirstTextBetweenAndFirstAttr)
{
    // The order of the tags is the order of preference, whatever their order in the document.
    static constexpr std::array<std::string_view, 2> tags { "description", "summary" };
    // The description holds only an image and strips to nothing, so the next tag is tried.
    EXPECT_EQ(first_text_between("<description><img src=x></description><summary>S</summary>", tags), "S");
    EXPECT_EQ(first_text_between("<description>first</description><summary>S</summary>", tags), "first");
    // Only the first element of a tag is looked at.
    EXPECT_EQ(first_text_between("<description> </description><description>later</description>", tags), std::nullopt);
    // CDATA is the text, not a tag (the sections used to strip to nothing).
    EXPECT_EQ(first_text_between("<description><![CDATA[Hello <b>World</b>]]></description>", tags), "Hello World");

    // The value opens with a single quote and ends at a double one: the two need not match. The
    // entity in the URL is decoded as well.
    EXPECT_EQ(first_attr(R"(<link rel="x" href='https://a.test/?a=1&amp;b=2"/>)", "link", "href"),
        "https://a.test/?a=1&b=2");
    // The name must match as a whole; the "href" inside "data-href" does not count.
    EXPECT_EQ(first_attr(R"(<link data-href="x">)", "link", "href"), std::nullopt);
    // An empty value is treated like a missing attribute.
    EXPECT_EQ(first_attr(R"(<link href="">)", "link", "href"), std::nullopt);
    EXPECT_EQ(first_attr("<LINK\nHREF=\"u\">", "link", "href"), "u");
}

TEST(MarkupText, ParseDatetime)
{
    struct Case {
        std::string_view name;
        std::optional<std::string_view> input;
        std::optional<std::string_view> want;
    };
    // A date that is understood is rewritten in RFC 3339 form with its own offset kept; anything
    // else comes back trimmed but otherwise unchanged, such as the wrong weekday (2 January 2006
    // was a Monday) or 30 February. Fractions are written in groups of three digits, so .5 becomes
    // .500, and a zero fraction disappears. Only blank or absent input gives no value.
    Case const cases[] = {
        { "RFC 2822 with offset", "Mon, 02 Jan 2006 15:04:05 +0800", "2006-01-02T15:04:05+08:00" },
        { "RFC 2822 GMT", "Mon, 02 Jan 2006 15:04:05 GMT", "2006-01-02T15:04:05+00:00" },
        { "RFC 2822 without weekday or seconds", "2 Jan 2006 15:04 EST", "2006-01-02T15:04:00-05:00" },
        { "RFC 2822 two-digit year", "Sun, 05 May 24 10:00:00 -0000", "2024-05-05T10:00:00+00:00" },
        { "RFC 2822 wrong weekday", "Tue, 02 Jan 2006 15:04:05 +0800", "Tue, 02 Jan 2006 15:04:05 +0800" },
        { "RFC 3339 half second", "2024-03-01T08:30:00.5Z", "2024-03-01T08:30:00.500+00:00" },
        { "RFC 3339 nanoseconds kept", "2024-03-01T08:30:00.000000001-03:30", "2024-03-01T08:30:00.000000001-03:30" },
        { "RFC 3339 zero fraction dropped", " 2024-03-01T08:30:00.000+00:00 ", "2024-03-01T08:30:00+00:00" },
        { "RFC 3339 impossible day", "2024-02-30T00:00:00Z", "2024-02-30T00:00:00Z" },
        { "RFC 3339 leap second kept", "2016-12-31T23:59:60.25+08:00", "2016-12-31T23:59:60.250+08:00" },
        { "RFC 3339 first year", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00+00:00" },
        { "words kept trimmed", "  昨天 10:00 ", "昨天 10:00" },
        { "blank", " ", std::nullopt },
        { "none", std::nullopt, std::nullopt },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto got = parse_datetime(row.input);
        EXPECT_EQ(got, row.want ? std::optional<std::string>(*row.want) : std::nullopt);
    }
    EXPECT_EQ(rfc3339_from_unix_seconds(1'700'000'000), "2023-11-14T22:13:20+00:00");
    // Negative seconds count back from 1970, so -1 is the last second of 1969.
    EXPECT_EQ(rfc3339_from_unix_seconds(-1), "1969-12-31T23:59:59+00:00");
    // This would fall after the year 11000, which the four-digit year of RFC 3339 cannot express.
    EXPECT_EQ(rfc3339_from_unix_seconds(300'000'000'000LL), std::nullopt);
    // Far outside what a clock's nanosecond count can hold.
    EXPECT_EQ(rfc3339_from_unix_seconds(-62'135'596'800LL), "0001-01-01T00:00:00+00:00");
    EXPECT_EQ(rfc3339_from_unix_seconds(253'402'300'799LL), "9999-12-31T23:59:59+00:00");
}

TEST(BodyText, DecodesByCharsetToValidUtf8)
{
    struct Case {
        std::string_view name;
        std::string body;
        std::string_view content_type;
        std::string_view want;
    };
    // The literal "a\xFF" "b" is split because a hex escape takes every hex digit that follows,
    // and "b" is one. In the broken GBK row, FF cannot start a character, so it alone is replaced
    // and decoding resumes at BA C3. In the latin1 row, 0x93 and 0x94 are curly quotes in
    // windows-1252, while true latin1 has control characters there.
    Case const cases[] = {
        { "no charset is UTF-8", "caf\xC3\xA9", "text/xml", "café" },
        { "GBK", "\xC4\xE3\xBA\xC3", "text/html; charset=GBK", "你好" },
        { "gb2312 reads as the GBK superset", "\xC4\xE3\xBA\xC3", "text/html; charset=\"gb2312\"", "你好" },
        { "latin1 means windows-1252", "\x93q\x94 \xE9", "text/plain;charset=iso-8859-1", "\u201Cq\u201D é" },
        { "invalid UTF-8 replaced", "a\xFF" "b", "application/json; charset=utf-8", "a\uFFFD" "b" },
        { "invalid GBK replaced, rest kept", "\xC4\xE3\xFF\xBA\xC3", "text/html; charset=gbk", "你\uFFFD好" },
        { "truncated GBK at the end", "\xC4\xE3\xC4", "text/html; charset=gbk", "你\uFFFD" },
        { "unknown label is UTF-8", "ok\xFE", "text/html; charset=no-such-thing", "ok\uFFFD" },
        { "UTF-8 byte-order mark dropped", "\xEF\xBB\xBF{}", "application/json", "{}" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode_body(row.body, row.content_type), row.want);
    }
}

TEST(TrendHttp, RequestUrlEncodesWhatLibcurlWouldNot)
{
    EXPECT_EQ(request_url("https://rsshub.test/zyw/hot/今日头条?format=json"),
        "https://rsshub.test/zyw/hot/%E4%BB%8A%E6%97%A5%E5%A4%B4%E6%9D%A1?format=json");
    // A space becomes %20 in the query as well, not the "+" of form encoding.
    EXPECT_EQ(request_url("http://a.test/a b?q=c d"), "http://a.test/a%20b?q=c%20d");
    EXPECT_EQ(request_url("http://a.test"), "http://a.test");
    // An escape already present is left alone; escaping its percent sign again would turn %E4 into
    // %25E4.
    EXPECT_EQ(request_url("http://a.test/%E4?x=1"), "http://a.test/%E4?x=1");
}

// Only what follows the host is escaped; the rest is written back whole.
TEST(TrendHttp, RequestUrlKeepsTheAuthority)
{
    struct Case {
        std::string_view input;
        std::string_view want;
    };
    // The default port 443 is dropped, a missing path before the query becomes "/", and a host
    // outside ASCII is written in punycode. After "#" a question mark belongs to the fragment. The
    // last two rows are not valid absolute URLs, one without a scheme and one with a port above
    // 65535, yet their spaces are still escaped and the rest is kept.
    Case const cases[] = {
        { "http://u:p@a.test/a b", "http://u:p@a.test/a%20b" },
        { "http://[::1]:8080/a b", "http://[::1]:8080/a%20b" },
        { "http://a.test:8080?q=\xE4", "http://a.test:8080/?q=%E4" },
        { "https://a.test:443/a b", "https://a.test/a%20b" },
        { "http://a.test/a#b c", "http://a.test/a#b%20c" },
        { "http://a.test/a?b#c?d e", "http://a.test/a?b#c?d%20e" },
        { "http://a.test/\xE4\xFF", "http://a.test/%E4%FF" },
        { "http://例子.测试/a b", "http://xn--fsqu00a.xn--0zwm56d/a%20b" },
        { "a.test/a b", "a.test/a%20b" },
        { "http://a.test:99999/a b", "http://a.test:99999/a%20b" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(request_url(c.input), c.want);
    }
}

// A body of unclosed items used to cost quadratic time in a backtracking
// engine; PCRE2's match limit ends the scan and the feed yields nothing.
TEST(FeedParser, UnclosedItemsEndQuickly)
{
    // Each piece is 22 bytes, so 4 MiB holds about 190,000 opened items, and a search for the
    // closing tag from any of them would run to the end of the body. No time is asserted: a slow
    // scan would show only as a test that takes very long.
    std::string body;
    while (body.size() < 4 * 1024 * 1024)
        body += "<item><title>x</title>";
    EXPECT_TRUE(parse_xml_feed(body, 10).empty());
}

}
}
