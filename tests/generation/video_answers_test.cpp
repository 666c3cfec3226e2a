/*
 * Feeds sample gateway answers to the readers of video address, task id and status, and sample
 * addresses to the one that picks a file extension. The rows mostly settle precedence: which key
 * wins, when a search goes on to nested values, and what is returned when nothing fits.
 */
#include <gtest/gtest.h>

#include "generation/video_answers.hpp"
#include "library/video_localisation.hpp"

namespace tess {

TEST(VideoAnswers, VideoUrl)
{
    struct Case {
        std::string name, answer;
        std::optional<std::string> want;
    };
    Case const cases[] = {
        { "direct key takes any web address", R"({"url":" https://x/a.png "})", "https://x/a.png" },
        { "sentence scanned", R"({"url":"done: https://x/v.mp4?sig=1), more"})", "https://x/v.mp4?sig=1" },
        { "upper case only as the whole text", R"({"result":"see https://x/V.MP4 now"})", std::nullopt },
        { "upper case whole text", R"({"result":" https://x/V.MP4 "})", "https://x/V.MP4" },
        { "first of two", R"("a https://x/1.webm b https://x/2.mp4")", "https://x/1.webm" },
        { "ends before a quote", R"({"message":"{\"u\":\"https://x/v.mov\"}"})", "https://x/v.mov" },
        { "full-width comma trimmed", R"({"output":"https://x/v.mp4，"})", "https://x/v.mp4" },
        { "ideographic full stop trimmed", R"({"output":"https://x/v.mp4。"})", "https://x/v.mp4" },
        { "nested data.video.url", R"({"data":{"video":{"url":"https://x/d.mp4"}}})", "https://x/d.mp4" },
        { "videos array", R"({"videos":[{"x":1},{"url":"https://x/e.mp4"}]})", "https://x/e.mp4" },
        { "data video url", R"({"video_url":"data:video/mp4;base64,AAAA"})", "data:video/mp4;base64,AAAA" },
        { "direct keys before nested", R"({"data":{"url":"https://x/n.mp4"},"sourceUrl":"https://x/s.mp4"})",
            "https://x/s.mp4" },
        { "nothing", R"({"status":"running","data":{"progress":5}})", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(video_url_from_response(nlohmann::json::parse(c.answer)), c.want);
    }
}

TEST(VideoAnswers, TaskIdAndStatus)
{
    struct IdCase {
        std::string name, answer;
        std::optional<std::string> want;
    };
    // Numbers and empty strings do not count as ids, so the search moves on into data or the next
    // array element and ends with no value rather than an empty one.
    IdCase const ids[] = {
        { "task_id first", R"({"id":"b","task_id":"a"})", "a" },
        { "numeric id skipped", R"({"id":5,"data":{"taskId":"n"}})", "n" },
        { "empty id is none", R"({"id":""})", std::nullopt },
        { "empty id goes on", R"({"task_id":"","data":{"id":"d"}})", "d" },
        { "array", R"([{"x":1},{"id":"z"}])", "z" },
        { "none", R"({"data":{"x":1}})", std::nullopt },
    };
    for (auto const& c : ids) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(video_task_id_from_response(nlohmann::json::parse(c.answer)), c.want);
    }

    struct StatusCase {
        std::string name, answer, want;
    };
    // A status key that is present but null ends the search, so the nested "failed" is ignored and
    // the default "queued" is returned. Letters are lowered but spaces are kept, so callers
    // comparing words see " done " as it came.
    StatusCase const statuses[] = {
        { "capitals lowered", R"({"status":"RUNNING"})", "running" },
        { "null status wins", R"({"status":null,"data":{"status":"failed"}})", "queued" },
        { "nested", R"({"task":{"state":"Succeeded"}})", "succeeded" },
        { "spaces kept", R"({"state":" done "})", " done " },
        { "through a non-object", R"({"data":"x","result":{"status":"ok"}})", "ok" },
        { "none", R"({})", "queued" },
    };
    for (auto const& c : statuses) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(video_status_from_response(nlohmann::json::parse(c.answer)), c.want);
    }
}

TEST(VideoAnswers, ExtensionFromUrl)
{
    struct Case {
        std::string text, want;
    };
    // The query is left out before the extension is read, so "clip.mp4?a=b.webm" gives mp4.
    // Extensions that are not accepted video types, and a name with nothing before its dot, give
    // the fallback.
    Case const cases[] = {
        { "https://x/clip.MOV", "mov" },
        { "https://x/clip.mp4?a=b.webm", "mp4" },
        { "https://x/clip", "mp4" },
        { "https://x/list.m3u8", "mp4" },
        { "https://x/a.png", "mp4" },
        { "https://x/.mkv", "mp4" },
        { "clip.webm?x=1", "webm" },
        { "/tmp/a.M4V", "m4v" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // The second argument is the fallback, returned when the text yields no accepted
        // extension.
        EXPECT_EQ(media_extension_from_url(c.text, "mp4"), c.want);
    }
}

}
