/*
 * Pins how subtitle lines are read from SRT and WebVTT text and from several JSON shapes, and how
 * one track is picked from a map of languages. The parsers and the choice are tested on literals;
 * the last test runs choice, download and parsing together against a loopback server. Input that
 * cannot be read gives an empty list or a time of 0 here, not an error.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/loopback_server.hpp"
#include "video/subtitles.hpp"

namespace tess {
namespace {

using Json = nlohmann::json;
using Lines = std::vector<SubtitleLine>;

TEST(Subtitles, ReadsSrtAndWebVttBlocks)
{
    struct Case {
        char const* name;
        char const* text;
        Lines want;
    };
    // The WebVTT text is escaped twice: "&amp;lt;" becomes "&lt;" and then "<". That "<b>"
    // survives shows that tags are removed before entities are decoded. The times are wholes and
    // halves, which a float holds exactly, so the lines can be compared with ==.
    Case const cases[] = {
        { "SRT with italics", "12\n00:01:02,500 --> 00:01:05,000\nHello\n<i>world</i>\n", { { 62.5f, 65.0f, "Hello\nworld" } } },
        { "WebVTT with settings", "WEBVTT\n\nNOTE x\n\n00:01.000 --> 00:04.000 align:start\nHi &amp;lt;b&amp;gt;\n",
            { { 1.0f, 4.0f, "Hi <b>" } } },
        { "CRLF and bare CR", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r00:00:03,000 --> 00:00:04,000\rB\r",
            { { 1.0f, 2.0f, "A" }, { 3.0f, 4.0f, "B" } } },
        { "blank text and no arrow", "1\n00:00:01,000 --> 00:00:02,000\n   \n\n2\nno timing\nC\n", {} },
        { "an HTML error page", "<html><body>404 Not Found</body></html>", {} },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(subtitle_lines_from_timed_text(row.text), row.want);
    }
}

TEST(Subtitles, ReadsTimes)
{
    struct Case {
        char const* text;
        float want;
    };
    // Fields count from the right and at most three are used, so the 9 in " 9:00:00:01 " is
    // ignored. A field that is no number counts as 0: "01:xx:03" is 3600 + 0 + 3.
    Case const cases[] = {
        { "1:02:03.5", 3723.5f }, { "letters", 0.0f }, { "01:xx:03", 3603.0f }, { "00:01,500", 1.5f },
        { " 9:00:00:01 ", 1.0f }, { "", 0.0f },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_FLOAT_EQ(parse_subtitle_time(row.text), row.want);
    }
}

TEST(Subtitles, ReadsJsonDocuments)
{
    struct Case {
        char const* name;
        char const* json;
        Lines want;
    };
    // tStartMs and dDurationMs are milliseconds: 1500 and 2000 give 1.5 to 3.5. The second event
    // holds just a line feed and is dropped as blank. Elsewhere times are seconds, and the end is
    // taken from "to", else start plus duration (2 + 1 = 3), else the start itself.
    Case const cases[] = {
        { "json3 segments", R"({"events":[{"tStartMs":1500,"dDurationMs":2000,"segs":[{"utf8":"Hel"},{"utf8":"lo"}]},{"tStartMs":0,"segs":[{"utf8":"\n"}]}]})",
            { { 1.5f, 3.5f, "Hello" } } },
        { "body wins over events", R"({"body":[{"from":1,"to":2,"content":"B"}],"events":[{"text":"E"}]})", { { 1.0f, 2.0f, "B" } } },
        { "body without text falls through", R"({"body":[{"from":1}],"events":[{"start":2,"duration":1,"text":"E"}]})",
            { { 2.0f, 3.0f, "E" } } },
        { "bare array, end defaults to start", R"([{"start":4,"text":" x "}])", { { 4.0f, 4.0f, "x" } } },
        { "text that is not a string", R"([{"text":5,"line":"y"}])", {} },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(subtitle_lines_from_json_document(Json::parse(row.json)), row.want);
    }
}

TEST(Subtitles, PrefersChineseTracksThenBetterFormats)
{
    struct Case {
        char const* name;
        char const* json;
        std::optional<std::string> want;
    };
    // Language outranks format: zh-Hans in ttml beats zh-Hant in json3. Format decides within one
    // language, and neither tag nor ext depends on case. The urls are labels that tell which track
    // won.
    Case const cases[] = {
        { "zh-Hant srt over en vtt", R"({"subtitles":{"en":[{"ext":"vtt","url":"en"}],"zh-Hant":[{"ext":"srt","url":"hant"}]}})", "hant" },
        { "json3 over srt", R"({"subtitles":{"zh-Hans":[{"ext":"srt","url":"srt"},{"ext":"JSON3","url":"json3"}]}})", "json3" },
        { "region ranks with its language", R"({"subtitles":{"zh-Hant":[{"ext":"json3","url":"hant"}],"zh-Hans-CN":[{"ext":"ttml","url":"hans"}]}})", "hans" },
        { "capital ZH ranks as zh", R"({"automatic_captions":{"ZH":[{"ext":"vtt","url":"zh"}],"en":[{"ext":"json3","url":"en"}]}})", "zh" },
        { "track object in requested_subtitles", R"({"requested_subtitles":{"fr":{"ext":"vtt","url":"fr"}}})", "fr" },
        { "no url", R"({"subtitles":{"en":[{"ext":"vtt"}]}})", std::nullopt },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(subtitle_track_url(Json::parse(row.json)), row.want);
    }
}

TEST(Subtitles, LinesCarriedInTheJsonComeFirst)
{
    auto info = Json::parse(R"({"subtitles":{"en":[{"text":"english","start":1}],"zh":[{"text":"中文","start":2,"end":3}]}})");
    // The tracks hold text instead of a url, so nothing is fetched. "en" sorts before "zh" in the
    // object, so the Chinese line is there by rank and not by position.
    EXPECT_EQ(subtitle_lines_from_map(info), (Lines { { 2.0f, 3.0f, "中文" } }));
}

TEST(Subtitles, WritesTimesAsTheShortestFloat)
{
    // Widened to double, 0.1f would print as 0.10000000149011612.
    EXPECT_EQ(dump_json(Json(subtitle_line_json({ 0.1f, 65.0f, "x" }))), R"({"end":65.0,"start":0.1,"text":"x"})");
}

TEST(Subtitles, FetchesTheChosenTrack)
{
    testing::LoopbackServer server;
    server.server().Get("/track.vtt", [](httplib::Request const&, httplib::Response& response) {
        response.set_content("WEBVTT\n\n00:00.000 --> 00:00.500\n你好\n", "text/vtt");
    });
    server.server().Get("/missing.vtt", [](httplib::Request const&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html>not found</html>", "text/html");
    });
    server.start();
    platform::HttpClient client;
    // Builds a map with one zh-Hans track: an array holding one object with its format and
    // address.
    auto info = [&](std::string const& path) {
        return Json { { "subtitles", { { "zh-Hans", { { { "ext", "vtt" }, { "url", server.origin() + path } } } } } } };
    };
    EXPECT_EQ(fetch_subtitle_lines(info("/track.vtt"), client), (Lines { { 0.0f, 0.5f, "你好" } }));
    // A failed download gives no lines, and its HTML body is not taken for subtitle text.
    EXPECT_EQ(fetch_subtitle_lines(info("/missing.vtt"), client), Lines {});
}

}
}
