/*
 * Sends merge_videos requests over small generated clips and checks the answer, the files left in
 * video-tools and the exact error texts. The clips are made once for the suite; a test then puts
 * copies of them into the cache folder and calls merge(), which needs an ffmpeg in the tools
 * folder by then. Most merges run the real ffmpeg and are judged by the length and decodability of
 * the result, so a clip that went missing without an error is still noticed. The last test needs
 * no fixture: it starts a built program with its own data folder.
 */
#include <gtest/gtest.h>

#include "clips.hpp"
#include "support/loopback_server.hpp"
#include "support/test_context.hpp"
#include "tool_fixture.hpp"
#include "video/video_commands.hpp"

namespace tess {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The concatenation lists ffmpeg reads ("merge-<time>.txt").
std::vector<std::string> merge_lists_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        // Both ends of the name count, because downloaded sources also begin with "merge-", as in
        // "merge-source-...-0.mov".
        if (name.starts_with("merge-") && name.ends_with(".txt"))
            names.push_back(name);
    }
    return names;
}

// GoogleTest builds a new fixture object for each test, so m_test is new each time while s_clips
// is shared. Tests that list video_tools() rely on finding nothing there but what they put in
// themselves.
class MergeVideos : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static pointer owns the folder from here until TearDownTestSuite. Tests copy out of
        // it and must not change it, since later tests read the same clips.
        s_clips = new testing::TempDir;
        testing::make_clip(s_clips->path() / "sound.mp4", testing::Clip::h264_with_sound);
        testing::make_clip(s_clips->path() / "wide.mp4", testing::Clip::h264_wide_silent);
        testing::make_clip(s_clips->path() / "vp9.webm", testing::Clip::vp9_silent);
    }
    static void TearDownTestSuite() { delete s_clips; }

    void SetUp() override
    {
        // The command looks for ffmpeg before it looks at the urls, so without this link every
        // merge would end in "bundled_tool_missing:ffmpeg".
        testing::install_real_tool(m_test, "ffmpeg");
        fs::create_directories(video_tools());
    }

    fs::path video_tools() const { return m_test.data_dir() / "video-tools"; }

    // Copies a generated clip into the cache, as generated clips lie there.
    std::string cached(std::string const& clip, std::string const& name)
    {
        // copy_file throws when the target exists, so a test can use a name once. It has to be a
        // real copy: symbolic and hard links are refused as inputs.
        fs::copy_file(s_clips->path() / clip, video_tools() / name);
        return (video_tools() / name).string();
    }

    // A braced list of strings becomes a JSON array even with one element, so merge({ a, b })
    // sends {"request":{"urls":[a,b]}}.
    CommandAnswer merge(Json urls) const { return m_test.invoke("merge_videos", { { "request", { { "urls", urls } } } }); }

    static testing::TempDir* s_clips;
    testing::TestContext m_test;
};

testing::TempDir* MergeVideos::s_clips = nullptr;

TEST_F(MergeVideos, CopiesClipsOfOneFormatIntoOnePreview)
{
    auto first = cached("sound.mp4", "one.mp4");
    // In the concatenation list a name stands between single quotes, so an unescaped apostrophe
    // would end it early.
    auto second = cached("sound.mp4", "it's.mp4");
    auto answer = merge({ first, "file://" + second });
    ASSERT_TRUE(answer) << answer.error();
    auto path = (*answer)["path"].get<std::string>();
    EXPECT_EQ((*answer)["url"], path);
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("merged-preview-"));
    // Two clips of about one second make 2.0; losing one would give about 1.0, far outside the
    // tolerance.
    EXPECT_NEAR(testing::media_duration(path), 2.0, 0.15);
    EXPECT_EQ(testing::decode_errors(path), "");
    // The list serves a single run and must be gone after success as well as after failure.
    EXPECT_EQ(merge_lists_in(video_tools()), std::vector<std::string> {});
}

std::vector<std::string> previews_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("merged-preview-"))
            names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, so names are sorted before they are
    // compared.
    std::ranges::sort(names);
    return names;
}

// Showing the same finished clips again must not write another full-length
// file; a preview the page replaced goes, one of other inputs stays.
TEST_F(MergeVideos, ReusesThePreviewOfTheSameInputsAndRemovesTheOneItReplaces)
{
    // The three files hold the same bytes. Different previews for different lists therefore show
    // that the preview's identity rests on more than content.
    auto a = cached("sound.mp4", "a.mp4");
    auto b = cached("sound.mp4", "b.mp4");
    auto c = cached("sound.mp4", "c.mp4");
    auto first = merge({ a, b });
    ASSERT_TRUE(first) << first.error();
    auto first_path = (*first)["path"].get<std::string>();
    auto again = merge({ a, b });
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)["path"], first_path);
    // Equal paths alone would not show that the second call left no extra file; the count does.
    EXPECT_EQ(previews_in(video_tools()).size(), 1u);

    // Order belongs to the identity: b before a is another film and gets its own file.
    auto reversed = merge({ b, a });
    ASSERT_TRUE(reversed) << reversed.error();
    EXPECT_NE((*reversed)["path"], first_path);
    // The old preview is named by an asset url, not a plain path, and the command has to map it
    // back to the file before it can remove it.
    auto replacing = m_test.invoke("merge_videos",
        { { "request", { { "urls", { a, c } }, { "replaces", "asset://localhost/" + first_path } } } });
    ASSERT_TRUE(replacing) << replacing.error();
    EXPECT_FALSE(fs::exists(first_path));
    // Three previews were made and the first was replaced, so those of { a, c } and { b, a }
    // remain.
    std::vector<std::string> kept { fs::path((*replacing)["path"].get<std::string>()).filename().string(),
        fs::path((*reversed)["path"].get<std::string>()).filename().string() };
    std::ranges::sort(kept);
    EXPECT_EQ(previews_in(video_tools()), kept);
}

TEST_F(MergeVideos, RemovesOnlyAPreviewInTheCacheWhenReplacing)
{
    auto a = cached("sound.mp4", "a.mp4");
    auto b = cached("sound.mp4", "b.mp4");
    fs::create_directories(m_test.data_dir() / "elsewhere");
    auto outside = m_test.data_dir() / "elsewhere" / "merged-preview-0000000000000000.mp4";
    fs::copy_file(s_clips->path() / "sound.mp4", outside);
    // Neither file may go: a lies in the cache but lacks the preview name, and the other has the
    // preview name but lies in another folder. Removal takes both the name and the place.
    for (auto const& replaced : { a, outside.string() }) {
        auto answer = m_test.invoke("merge_videos", { { "request", { { "urls", { a, b } }, { "replaces", replaced } } } });
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_TRUE(fs::exists(replaced)) << replaced;
    }
}

// A stream copy of clips in different codecs exits 0 with the second clip
// dropped; the merge must re-encode and keep both.
TEST_F(MergeVideos, ReencodesClipsThatDifferInCodecOrSize)
{
    auto answer = merge({ cached("sound.mp4", "a.mp4"), cached("vp9.webm", "b.webm"), cached("wide.mp4", "c.mp4") });
    ASSERT_TRUE(answer) << answer.error();
    auto path = (*answer)["path"].get<std::string>();
    // Three clips of about one second make 3.0; with one dropped the result would be about a
    // second short.
    EXPECT_NEAR(testing::media_duration(path), 3.0, 0.2);
    EXPECT_EQ(testing::decode_errors(path), "");
}

TEST_F(MergeVideos, RefusesClipsItMayNotRead)
{
    auto outside = s_clips->path() / "sound.mp4";
    fs::create_directories(m_test.data_dir() / "elsewhere");
    // This copy is under the data folder but beside video-tools, so lying somewhere below
    // data_dir() is not enough to be accepted.
    fs::copy_file(outside, m_test.data_dir() / "elsewhere" / "x.mp4");
    fs::create_symlink(outside, video_tools() / "link.mp4");
    // A hard link has no target to resolve, and its path truly lies in the cache, so comparing
    // paths cannot tell it apart. Hard links cannot cross file systems, hence the source under
    // data_dir().
    fs::create_hard_link(m_test.data_dir() / "elsewhere" / "x.mp4", video_tools() / "hard.mp4");
    // The folder has a video ending, so it is the kind of entry that gets it refused, not its
    // name.
    fs::create_directories(video_tools() / "folder.mp4");
    struct Case {
        char const* name;
        Json urls;
        std::string want;
    };
    // Expected texts repeat the path as it was given. The path with a line break names no existing
    // file either, yet the answer is about the line break, so that check comes before the search
    // for the file.
    Case const cases[] = {
        { "outside the cache roots", { outside.string() }, "tool_failed:video file is not in the app's cache folders: " + outside.string() },
        { "beside the cache roots", { (m_test.data_dir() / "elsewhere" / "x.mp4").string() },
            "tool_failed:video file is not in the app's cache folders: " + (m_test.data_dir() / "elsewhere" / "x.mp4").string() },
        { "a link out of the cache", { (video_tools() / "link.mp4").string() },
            "tool_failed:video file is not in the app's cache folders: " + (video_tools() / "link.mp4").string() },
        // Regression: a hard link inside the cache let ffmpeg read a file from outside.
        { "a hard link to a file outside", { (video_tools() / "hard.mp4").string() },
            "tool_failed:video file is not in the app's cache folders: " + (video_tools() / "hard.mp4").string() },
        { "a directory", { (video_tools() / "folder.mp4").string() },
            "tool_failed:video file is not in the app's cache folders: " + (video_tools() / "folder.mp4").string() },
        { "a line break", { video_tools().string() + "/a.mp4'\nfile '/etc/passwd" },
            "tool_failed:video path contains a line break: " + video_tools().string() + "/a.mp4'\nfile '/etc/passwd" },
        { "missing", { (video_tools() / "none.mp4").string() }, "tool_failed:video file not found: " + (video_tools() / "none.mp4").string() },
        { "relative", { "clip.mp4" }, "tool_failed:unsupported video url for client preview merge" },
        { "empty list", Json::array(), "tool_failed:no videos to merge" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto answer = merge(row.urls);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), row.want);
    }
}

TEST_F(MergeVideos, DownloadsWebClipsNamedByTheirPosition)
{
    // Declared before the server, whose handler holds a reference to it: locals are destroyed in
    // reverse order, so the server goes first.
    auto body = testing::read_file(s_clips->path() / "sound.mp4");
    testing::LoopbackServer server;
    server.server().Get("/clip.MOV", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content(body, "video/quicktime");
    });
    server.server().Get("/gone.mp4", [](httplib::Request const&, httplib::Response& response) { response.status = 404; });
    server.start();

    auto local = cached("sound.mp4", "local.mp4");
    auto single = merge({ server.origin() + "/clip.MOV" });
    ASSERT_TRUE(single) << single.error();
    // A single input is not joined with anything: the answer is the downloaded source itself, byte
    // for byte. Its ending comes from the url in lower case, so /clip.MOV at position 0 ends in
    // "-0.mov".
    auto single_path = fs::path((*single)["path"].get<std::string>());
    EXPECT_TRUE(single_path.filename().string().starts_with("merge-source-"));
    EXPECT_TRUE(single_path.filename().string().ends_with("-0.mov"));
    EXPECT_EQ(testing::read_file(single_path), body);

    auto unsupported = merge({ local, server.origin() + "/clip.MOV?x=1", "data:video/mp4;base64,AAAA" });
    EXPECT_EQ(unsupported, std::unexpected(std::string("tool_failed:unsupported video url for client preview merge")));
    // Inputs are taken in order, so the clip at position 1 was already downloaded when the data:
    // url at position 2 was refused, and its file stays. The query "?x=1" is not part of the
    // ending.
    int second_sources = 0;
    for (auto const& entry : fs::directory_iterator(video_tools()))
        second_sources += entry.path().filename().string().ends_with("-1.mov");
    EXPECT_EQ(second_sources, 1);

    auto gone = merge({ server.origin() + "/gone.mp4" });
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().starts_with("network_error:")) << gone.error();
    // A failed download must not leave a file under the name it would have had. The earlier
    // download ends in "-0.mov" and does not match.
    for (auto const& entry : fs::directory_iterator(video_tools()))
        EXPECT_FALSE(entry.path().filename().string().ends_with("-0.mp4")) << entry.path();
}

TEST_F(MergeVideos, ReportsFfmpegsFailureAndLeavesNoOutput)
{
    // The stand-in keeps a copy of the concatenation list it is given, then fails.
    auto const seen = m_test.data_dir() / "list-seen.txt";
    // SetUp made this name a link to the system's ffmpeg. Opening it for writing would follow the
    // link, so it has to go before the script is written.
    fs::remove(testing::tools_dir(m_test) / "ffmpeg");
    testing::install_script_tool(m_test, "ffmpeg",
        "for a; do case \"$a\" in */merge-*.txt) cp \"$a\" '" + seen.string() + "';; esac; done\n"
        "echo ' no such codec ' >&2\nexit 1\n");
    auto first = cached("sound.mp4", "a.mp4");
    auto answer = merge({ first, cached("sound.mp4", "it's.mp4") });
    // The tool's standard error becomes the message, without the blanks around it and the line
    // feed from echo.
    EXPECT_EQ(answer, std::unexpected(std::string("tool_failed:no such codec")));
    // Inside single quotes an apostrophe is written as '\'': close, escaped quote, open again. The
    // entries are joined by a line feed, with none after the last.
    EXPECT_EQ(testing::read_file(seen), "file '" + first + "'\nfile '" + video_tools().string() + "/it'\\''s.mp4'");
    for (auto const& entry : fs::directory_iterator(video_tools()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("merged-preview-")) << entry.path();
    EXPECT_EQ(merge_lists_in(video_tools()), std::vector<std::string> {});
}

TEST_F(MergeVideos, MissingFfmpegIsReportedFirst)
{
    fs::remove(testing::tools_dir(m_test) / "ffmpeg");
    // An empty list would otherwise give "no videos to merge", so this error shows that the tool
    // is looked up first.
    EXPECT_EQ(merge(Json::array()), std::unexpected(std::string("bundled_tool_missing:ffmpeg")));
}

TEST(MergeVideosThroughTessInvoke, UsesTheBuildsBundledFfmpeg)
{
    testing::TempDir data;
    // The clips must lie in video-tools directly under the folder given as --data-dir, or they
    // count as outside the cache.
    auto clips = data.path() / "data" / "video-tools";
    fs::create_directories(clips);
    testing::make_clip(clips / "a.mp4", testing::Clip::h264_with_sound);
    fs::copy_file(clips / "a.mp4", clips / "b.mp4");
    auto request = Json { { "request", { { "urls", { (clips / "a.mp4").string(), (clips / "b.mp4").string() } } } } };
    auto output = testing::run_program(TESS_INVOKE_PATH, { "--data-dir", (data.path() / "data").string(), "merge_videos", request.dump() });
    ASSERT_EQ(output.exit_code, 0) << output.standard_output;
    // Json::parse rejects trailing text, so standard output may hold nothing but the answer.
    auto answer = Json::parse(output.standard_output);
    EXPECT_NEAR(testing::media_duration(answer["path"].get<std::string>()), 2.0, 0.15);
}

}
}
