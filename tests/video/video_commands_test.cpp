/*
 * Sends parse_video, download_video and get_video_task requests and checks the JSON answers, the
 * files left behind and what yt-dlp was given. One fixture runs the real yt-dlp against pages on a
 * loopback server, which shows that command and tool fit together. The other replaces it with a
 * script that records its arguments and cookie file and then prints what the test chose, which
 * reaches output the real tool would rarely give. Both check that the cookie folder is empty
 * afterwards, whether the run succeeded, failed or timed out.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "clips.hpp"
#include "support/loopback_server.hpp"
#include "support/test_context.hpp"
#include "tool_fixture.hpp"
#include "video/video_commands.hpp"

namespace tess {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::vector<std::string> files_in(fs::path const& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error code, a folder that cannot be opened yields the end iterator instead of an
    // exception. A missing folder thus reads as an empty one, which the cookie checks accept as no
    // file left.
    for (auto const& entry : fs::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Real yt-dlp against pages and a clip served on loopback: a JSON-LD page
// (title, duration, thumbnail), an HTML5 page with a subtitle track beside
// the clip, and the clip itself.
class VideoToolsWithRealYtDlp : public ::testing::Test {
protected:
    // One clip is encoded for the whole suite; SetUp reads it into memory for each test.
    static void SetUpTestSuite()
    {
        s_clips = new testing::TempDir;
        testing::make_clip(s_clips->path() / "clip.mp4", testing::Clip::h264_with_sound);
    }
    static void TearDownTestSuite() { delete s_clips; }

    void SetUp() override
    {
        m_clip = testing::read_file(s_clips->path() / "clip.mp4");
        auto& server = m_server.server();
        server.Get("/clip.mp4", [this](httplib::Request const&, httplib::Response& response) {
            response.set_content(m_clip, "video/mp4");
        });
        server.Get("/thumb.jpg", [](httplib::Request const& request, httplib::Response& response) {
            // The body is empty unless the request names a Referer, so the bytes JPEGDATA in a
            // saved thumbnail prove that one was sent.
            response.set_content(request.get_header_value("Referer").empty() ? "" : "JPEGDATA", "image/jpeg");
        });
        server.Get("/clip.vtt", [](httplib::Request const&, httplib::Response& response) {
            response.set_content("WEBVTT\n\n00:00.000 --> 00:00.500\n你好 <i>世界</i>\n\n00:00.500 --> 00:01.000\n第二行\n",
                "text/vtt");
        });
        server.Get("/ld.html", [this](httplib::Request const&, httplib::Response& response) {
            // Read when the request arrives, because the absolute links in the page need the port
            // of the running server.
            auto origin = m_server.origin();
            response.set_content("<html><head><title>x</title><script type=\"application/ld+json\">"
                                 "{\"@context\":\"https://schema.org\",\"@type\":\"VideoObject\",\"name\":\"Test clip\","
                                 "\"description\":\"A test clip\",\"thumbnailUrl\":\""
                    + origin + "/thumb.jpg\",\"duration\":\"PT1S\",\"contentUrl\":\"" + origin
                    + "/clip.mp4\",\"uploadDate\":\"2024-01-01\"}</script></head><body></body></html>",
                "text/html");
        });
        server.Get("/page.html", [](httplib::Request const&, httplib::Response& response) {
            // The clip and track addresses are relative, so yt-dlp has to resolve them against the
            // page's own address.
            response.set_content("<html><head><title>Clip page</title></head><body><video controls>"
                                 "<source src=\"clip.mp4\" type=\"video/mp4\">"
                                 "<track kind=\"subtitles\" src=\"clip.vtt\" srclang=\"zh-Hans\"></video></body></html>",
                "text/html");
        });
        m_server.start();
        // Both are links into /usr/bin, so these tests need yt-dlp and ffmpeg installed on the
        // machine.
        testing::install_real_tool(m_test, "yt-dlp");
        testing::install_real_tool(m_test, "ffmpeg");
    }

    static testing::TempDir* s_clips;
    std::string m_clip;
    // Declared after m_clip, which its handler reads: members are destroyed in reverse order, so
    // the server goes first.
    testing::LoopbackServer m_server;
    testing::TestContext m_test;
};

testing::TempDir* VideoToolsWithRealYtDlp::s_clips = nullptr;

TEST_F(VideoToolsWithRealYtDlp, ParsesAPageIntoAParsedVideo)
{
    // The url is given as share text with words around it, so link extraction is part of this test
    // too.
    auto answer = m_test.invoke("parse_video",
        { { "url", "看这个 " + m_server.origin() + "/ld.html ，" }, { "cookie", "SESSDATA=abc; other=1" } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["title"], "Test clip");
    // Compared as text, because as JSON numbers 1 and 1.0 are equal and an integer would pass.
    EXPECT_EQ(dump_json((*answer)["duration"]), "1.0");
    // This page has no subtitles, so the text comes from its description.
    EXPECT_EQ((*answer)["copywriting"], "A test clip");
    EXPECT_EQ((*answer)["cookieReceived"], true);
    EXPECT_EQ((*answer)["webpageUrl"], m_server.origin() + "/ld.html");
    ASSERT_FALSE((*answer)["formats"].empty());
    EXPECT_EQ((*answer)["formats"][0]["ext"], "mp4");
    auto thumbnail = fs::path((*answer)["thumbnail"].get<std::string>());
    // The thumbnail's web address has been replaced by the path of a downloaded copy.
    EXPECT_EQ(thumbnail.parent_path(), m_test.data_dir() / "uploads");
    EXPECT_TRUE(thumbnail.filename().string().starts_with("video-thumb-"));
    EXPECT_EQ(testing::read_file(thumbnail), "JPEGDATA");
    EXPECT_EQ(files_in(m_test.data_dir() / "yt-dlp-cookies"), std::vector<std::string> {});
}

TEST_F(VideoToolsWithRealYtDlp, ReadsTheSubtitleTrackServedBesideTheClip)
{
    auto answer = m_test.invoke("parse_video", { { "url", m_server.origin() + "/page.html" } });
    ASSERT_TRUE(answer) << answer.error();
    // The <i> tags around the second word are gone and the cue times have become seconds.
    EXPECT_EQ(dump_json((*answer)["subtitles"]),
        R"([{"end":0.5,"start":0.0,"text":"你好 世界"},{"end":1.0,"start":0.5,"text":"第二行"}])");
    // With subtitles present, the text is made of their lines, joined by line feeds.
    EXPECT_EQ((*answer)["copywriting"], "你好 世界\n第二行");
    EXPECT_EQ((*answer)["cookieReceived"], false);
}

TEST_F(VideoToolsWithRealYtDlp, DownloadsIntoVideoToolsAndAnswersTheFileItWrote)
{
    auto answer = m_test.invoke("download_video", { { "url", m_server.origin() + "/ld.html" }, { "cookie", "a=1" } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["ok"], true);
    auto const& task = (*answer)["task"];
    EXPECT_EQ(task["status"], "completed");
    // The name follows the output template title-id.ext: the title from the page's data, the id
    // "ld" from ld.html, and the clip's ending.
    EXPECT_EQ(task["filename"], "Test clip-ld.mp4");
    EXPECT_EQ(task["downloadDir"], (m_test.data_dir() / "video-tools").string());
    EXPECT_EQ(testing::read_file(task["downloadUrl"].get<std::string>()), m_clip);
    // The id is built from the creation time, so the two fields must come from the same reading of
    // the clock.
    EXPECT_EQ(task["id"], "local-" + task["createdAt"].get<std::string>());
    EXPECT_EQ(files_in(m_test.data_dir() / "yt-dlp-cookies"), std::vector<std::string> {});
}

TEST_F(VideoToolsWithRealYtDlp, YtDlpsOwnFailureIsTheAnswer)
{
    // The server has no handler for this path and answers 404, so yt-dlp itself fails. The cookie
    // is given so that the check below covers clean-up after a failure.
    auto answer = m_test.invoke("parse_video", { { "url", m_server.origin() + "/missing.mp4" }, { "cookie", "a=1" } });
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("tool_failed:ERROR:")) << answer.error();
    EXPECT_EQ(files_in(m_test.data_dir() / "yt-dlp-cookies"), std::vector<std::string> {});
}

// The ffmpeg here merely exits 0, enough for the command to find it. A test must call
// install_yt_dlp first, unless it wants the tool to be missing.
class VideoToolsWithFakeYtDlp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripts write their records straight into this folder, so it must exist before one
        // runs.
        fs::create_directories(m_test.data_dir());
        testing::install_script_tool(m_test, "ffmpeg", "exit 0\n");
    }
    fs::path argv_file() const { return m_test.data_dir() / "argv"; }
    std::vector<std::string> recorded_arguments() const
    {
        std::vector<std::string> arguments;
        auto text = testing::read_file(argv_file());
        // The script ends each argument with a NUL byte, which no argument can contain, so blanks,
        // line feeds and empty arguments come back intact: "a", NUL, NUL gives "a" and "".
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(text.substr(start, end - start));
        return arguments;
    }
    // A yt-dlp that records its arguments and a copy of its cookie file, then runs `body`.
    void install_yt_dlp(std::string const& body)
    {
        // The first loop overwrites the record, so it describes the latest run. The second
        // remembers the previous argument; when that was --cookies, the current one is the cookie
        // file, copied now because the command deletes it after the run. The script's exit status
        // is that of the last command in `body`.
        testing::install_script_tool(m_test, "yt-dlp",
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + argv_file().string() + "'\n"
            "prev=''; for a in \"$@\"; do [ \"$prev\" = --cookies ] && cp \"$a\" '" + (m_test.data_dir() / "cookie-copy").string()
                + "'; prev=\"$a\"; done\n" + body);
    }
    testing::TestContext m_test;
};

TEST_F(VideoToolsWithFakeYtDlp, BuildsTheParsedVideoFromYtDlpsJson)
{
    // Fields are missing or odd on purpose. An id that is not a string becomes "", an empty title
    // becomes "Untitled video", the channel fills in for the uploader, and original_url for the
    // page address. Subtitles win over the description, and their 13001 characters are cut to
    // 12000.
    Json info = {
        { "id", 42 },
        { "title", "" },
        { "channel", "chan" },
        { "duration", 12 },
        { "thumbnail", "//cdn.example/t.jpg" },
        { "original_url", "https://example.com/o" },
        { "description", std::string(20000, 'x') },
        { "subtitles", { { "zh", { { { "text", std::string(13000, 'y') + "中" } } } } } },
    };
    Json formats = Json::array();
    // filesize_approx counts when filesize is absent, as for "alt", but not when filesize is
    // present as null, as here.
    formats.push_back({ { "format_id", "hd" }, { "width", 1920 }, { "height", 1080 }, { "filesize", nullptr },
        { "filesize_approx", 1000 }, { "vcodec", "avc1" }, { "acodec", "none" }, { "ext", "mp4" } });
    // An empty format_id drops the entry; formatId is not tried in its place.
    formats.push_back({ { "format_id", "" }, { "formatId", "ignored" } });
    formats.push_back({ { "formatId", "alt" }, { "resolution", "" }, { "filesize_approx", 7 } });
    // A size written as 1000.0 is not an integer and becomes null, and a negative width makes the
    // resolution "unknown".
    formats.push_back({ { "format_id", "f" }, { "filesize", 1000.0 }, { "width", -1 }, { "height", 5 } });
    // At most 40 formats are kept, and those without an id do not use up places. Three of the four
    // entries above survive, so n0 to n36 fill the other 37 and index 39 is n36.
    for (int index = 0; index < 45; ++index) {
        formats.push_back({ { "format_id", "n" + std::to_string(index) } });
        formats.push_back({ { "ext", "noid" } });
    }
    info["formats"] = formats;
    // The script prints this file with cat, so the JSON needs no quoting for the shell.
    std::ofstream(m_test.data_dir() / "info.json") << info.dump();
    install_yt_dlp("cat '" + (m_test.data_dir() / "info.json").string() + "'\n");

    auto answer = m_test.invoke("parse_video", { { "url", "https://www.douyin.com/video/1" }, { "cookie", "sid=1" } });
    ASSERT_TRUE(answer) << answer.error();
    auto const& parsed = *answer;
    EXPECT_EQ(parsed["id"], "");
    EXPECT_EQ(parsed["title"], "Untitled video");
    EXPECT_EQ(parsed["uploader"], "chan");
    EXPECT_EQ(dump_json(parsed["duration"]), "12.0");
    EXPECT_EQ(parsed["thumbnail"], "//cdn.example/t.jpg");
    EXPECT_EQ(parsed["webpageUrl"], "https://example.com/o");
    EXPECT_EQ(parsed["copywriting"], std::string(12000, 'y'));
    ASSERT_EQ(parsed["formats"].size(), 40u);
    EXPECT_EQ(dump_json(parsed["formats"][0]),
        R"({"acodec":"none","ext":"mp4","filesize":null,"formatId":"hd","resolution":"1920x1080","vcodec":"avc1"})");
    EXPECT_EQ(dump_json(parsed["formats"][1]),
        R"({"acodec":null,"ext":"","filesize":7,"formatId":"alt","resolution":"","vcodec":null})");
    EXPECT_EQ(dump_json(parsed["formats"][2]),
        R"({"acodec":null,"ext":"","filesize":null,"formatId":"f","resolution":"unknown","vcodec":null})");
    EXPECT_EQ(parsed["formats"][39]["formatId"], "n36");

    auto arguments = recorded_arguments();
    ASSERT_GE(arguments.size(), 4u);
    // The first two arguments and the last three are pinned; those between them are free to
    // change.
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 2),
        (std::vector<std::string> { "--dump-json", "--no-playlist" }));
    EXPECT_EQ(arguments.back(), "https://www.douyin.com/video/1");
    // The order at the end is --cookies, the file, then the url.
    EXPECT_EQ(arguments[arguments.size() - 3], "--cookies");
    EXPECT_EQ(testing::read_file(m_test.data_dir() / "cookie-copy"),
        "# Netscape HTTP Cookie File\n# Generated by Tessellarium for the current yt-dlp request.\n"
        ".douyin.com\tTRUE\t/\tTRUE\t2147483647\tsid\t1\ndouyin.com\tFALSE\t/\tTRUE\t2147483647\tsid\t1");
    EXPECT_EQ(files_in(m_test.data_dir() / "yt-dlp-cookies"), std::vector<std::string> {});
}

// Output that is not JSON, and output that would become more values than a
// tree may hold: 60 MiB of `{},` took 2 GiB as a tree.
TEST_F(VideoToolsWithFakeYtDlp, OutputThatIsNotJsonOrTooLargeATreeIsReported)
{
    struct Case {
        std::string_view name;
        std::string script;
        std::string error; // the start of it
    };
    // The second script prints "[", then a million times "{},", then "{}]": 1,000,001 objects and
    // the array around them. That is about 3 MB of text, so the number of values is what stops it,
    // not the size of the output.
    Case const cases[] = {
        { "not json", "echo 'not json'\n", "tool_failed:invalid yt-dlp json: " },
        { "1,000,002 values", "printf '['; yes '{},' | head -n 1000000 | tr -d '\\n'; printf '{}]'\n",
            "tool_failed:invalid yt-dlp json: more than 1000000 values" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        install_yt_dlp(c.script);
        auto answer = m_test.invoke("parse_video", { { "url", "https://example.com/v" } });
        ASSERT_FALSE(answer);
        // The start is enough, since the parser's own words follow it, and a failure prints at
        // most 200 characters.
        EXPECT_TRUE(answer.error().starts_with(c.error)) << answer.error().substr(0, 200);
    }
}

TEST_F(VideoToolsWithFakeYtDlp, DownloadPassesItsArgumentListInOrder)
{
    auto folder = m_test.data_dir() / "video-tools";
    // The script prints progress lines and two paths but creates just the first file, so the
    // answer must be the printed path that exists, not the last one. touch works because the
    // command makes video-tools before it starts the tool.
    install_yt_dlp("printf '[download]  50%%\\n[download] 100%%\\n" + folder.string() + "/clip-1.mp4\\n" + folder.string()
        + "/gone.mp4\\n'\ntouch '" + folder.string() + "/clip-1.mp4'\n");
    // A null format selects the default "bestvideo+bestaudio/best"; a given one is passed on
    // unchanged.
    for (auto format : { Json(), Json("137+bestaudio/best") }) {
        auto answer = m_test.invoke("download_video", { { "url", "https://b23.tv.example/x" }, { "format", format } });
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ((*answer)["task"]["downloadUrl"], (folder / "clip-1.mp4").string());
        // The list stops at --user-agent, so the value after it is not pinned. "b23.tv.example" is
        // not a short-link host, so the url arrives at the end as it was given.
        std::vector<std::string> want { "--no-playlist", "--newline", "--ffmpeg-location",
            testing::tools_dir(m_test).string(), "-f", format.is_null() ? "bestvideo+bestaudio/best" : format.get<std::string>(),
            "-o", (folder / "%(title).120B-%(id)s.%(ext)s").string(), "--print", "after_move:filepath", "--user-agent" };
        auto arguments = recorded_arguments();
        ASSERT_GE(arguments.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + want.size()), want);
        EXPECT_EQ(arguments.back(), "https://b23.tv.example/x");
    }
}

// The folder's newest file can be another download or a merge list; only
// the file this run printed is an answer.
TEST_F(VideoToolsWithFakeYtDlp, DownloadAnswersOnlyAMediaFileThisRunPrinted)
{
    auto folder = m_test.data_dir() / "video-tools";
    struct Case {
        char const* name;
        std::string script;
        std::string want;
    };
    // The first script creates a file without printing it, the second prints a path outside the
    // folder, and the third prints a file that is in the folder but has the wrong ending. The last
    // gets its own error, with the file name and no folder.
    Case const cases[] = {
        { "nothing printed", "touch '" + folder.string() + "/merge-1.txt'\n", "tool_failed:download completed but no file found" },
        { "a file outside video-tools", "echo /etc/hostname\n", "tool_failed:download completed but no file found" },
        { "not a media file", "touch '" + folder.string() + "/x.desktop'\necho '" + folder.string() + "/x.desktop'\n",
            "tool_failed:downloaded file is not a video: x.desktop" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        install_yt_dlp(row.script);
        EXPECT_EQ(m_test.invoke("download_video", { { "url", "https://example.com/v" } }), std::unexpected(row.want));
    }
}

TEST_F(VideoToolsWithFakeYtDlp, MissingToolsAreReportedByName)
{
    // SetUp installs ffmpeg but no yt-dlp, so the first call lacks yt-dlp. Once that is there and
    // ffmpeg removed, the download reports ffmpeg instead.
    EXPECT_EQ(m_test.invoke("parse_video", { { "url", "https://example.com/v" } }),
        std::unexpected(std::string("bundled_tool_missing:yt-dlp")));
    install_yt_dlp("exit 0\n");
    fs::remove(testing::tools_dir(m_test) / "ffmpeg");
    EXPECT_EQ(m_test.invoke("download_video", { { "url", "https://example.com/v" } }),
        std::unexpected(std::string("bundled_tool_missing:ffmpeg")));
}

TEST_F(VideoToolsWithFakeYtDlp, ACookieFileIsGoneAfterATimeOut)
{
    install_yt_dlp("sleep 3600\n");
    CommandContext context = m_test.context();
    context.tool_time_limit = std::chrono::milliseconds(300);
    // Called directly with the changed context; m_test.invoke takes none, so the short limit would
    // not reach the command.
    auto answer = parse_video(CommandArgs("parse_video", { { "url", "https://weibo.com/tv/1" }, { "cookie", "SUB=x" } }), context);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text, "tool_timeout");
    // Proves that the script was given a cookie file with content before the time ran out. Without
    // it, the empty folder below could mean that none was ever written.
    EXPECT_NE(testing::read_file(m_test.data_dir() / "cookie-copy"), "");
    EXPECT_EQ(files_in(m_test.data_dir() / "yt-dlp-cookies"), std::vector<std::string> {});
}

TEST(GetVideoTask, AnswersACompletedPlaceholder)
{
    testing::TestContext test;
    // The record keeps its declared key order on the way to the page.
    auto text = testing::answer_text(test.context(), "get_video_task", { { "taskId", "abc" } });
    // The time differs from run to run, so it is taken from the answer and put into the expected
    // text. The comparison is on text because a parsed nlohmann::json object sorts its keys and
    // would hide their order.
    auto time_id = nlohmann::json::parse(text)["createdAt"].get<std::string>();
    EXPECT_EQ(text,
        R"({"id":"abc","url":"","status":"completed","title":"Local download","filename":"video","downloadUrl":"","downloadDir":"","error":null,"progress":1.0,"createdAt":")"
            + time_id + R"(","updatedAt":")" + time_id + R"("})");
}

}
}
