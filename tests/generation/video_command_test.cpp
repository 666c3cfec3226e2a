/*
 * Runs the generate_video_asset command against a fake HTTP gateway, then compares its answer, the
 * requests the gateway received and the log lines left behind. A test scripts the gateway first,
 * builds a GatewayFixture from that gateway's settings text, and then invokes the command. The
 * command posts a creation request, polls the task when the reply holds no video address, and
 * tries to copy the clip into the video-tools folder. Two tests need no gateway: they check
 * append_video_options and the default poll timing directly.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "fake_gateway.hpp"
#include "gateway_fixture.hpp"
#include "generation/video_command.hpp"

namespace tess {

namespace {

using testing::FakeGateway;
using testing::GatewayFixture;

// Also the prefix of the status path: a task is polled at this path, a slash and its
// percent-encoded id.
constexpr std::string_view videos_path = "/v1/tessellarium/videos";
// Sent as accessKey by video_request, expected in the Authorization header and expected to be
// absent from logs. The Failures cases spell the same text out in their reply bodies, so both must
// change together.
constexpr std::string_view credential = "sk-video-credential";

// Builds the command's arguments with deliberately untidy defaults: the blank deviceId must count
// as absent, and the padded prompt must come out as "a wave".
nlohmann::json video_request(nlohmann::json fields = nlohmann::json::object())
{
    nlohmann::json request = {
        { "accessKey", credential },
        { "deviceId", " " },
        { "prompt", " a wave " },
    };
    // The update is by top-level key, so a given field replaces the default of the same name, as
    // the blank prompt in Failures does.
    request.update(fields);
    return { { "request", request } };
}

// Serves a small clip at "/clips/<name>".
void serve_clip(FakeGateway& gateway, std::string const& name)
{
    gateway.on("GET", "/clips/" + name, [](httplib::Request const&, httplib::Response& response) {
        response.set_content("clip-bytes", "video/mp4");
    });
}

}

TEST(VideoCommand, PromptOptions)
{
    struct Case {
        std::string name, prompt;
        std::optional<double> duration;
        std::optional<std::string> aspect;
        std::string want;
    };
    // Durations are rounded and then held within 1 to 60: 7.6 gives 8, 0.2 rounds to 0 but is
    // raised to 1, and 75 drops to 60. An exact 0 is different and adds no option. An option
    // already written in the prompt wins over the argument, whatever its letter case, and
    // --aspect_ratio counts as a ratio option. The empty prompt keeps the separating space before
    // the option.
    Case const cases[] = {
        { "both options", "waves  ", 7.6, "16:9", "waves --duration 8 --ratio 16:9" },
        { "raised to 1", "w", 0.2, std::nullopt, "w --duration 1" },
        { "lowered to 60", "w", 75, std::nullopt, "w --duration 60" },
        { "half away from zero", "w", 2.5, std::nullopt, "w --duration 3" },
        { "zero adds nothing", "w", 0, std::nullopt, "w" },
        { "own duration in any case", "w --DURATION 4", 5, " 9:16 ", "w --DURATION 4 --ratio 9:16" },
        { "own aspect ratio", "w --aspect_ratio 1:1", std::nullopt, "16:9", "w --aspect_ratio 1:1" },
        { "custom adds nothing", "w", std::nullopt, "custom", "w" },
        { "empty prompt with a duration", "", 5, std::nullopt, " --duration 5" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The view points into the case's own string, which outlives the call. Left unset, it
        // stands for no aspect ratio, which is not the same as an empty one.
        std::optional<std::string_view> aspect;
        if (c.aspect)
            aspect = *c.aspect;
        EXPECT_EQ(append_video_options(c.prompt, c.duration, aspect), c.want);
    }
}

TEST(VideoCommand, CreationBodyAndImmediateUrl)
{
    FakeGateway gateway;
    serve_clip(gateway, "wave.MOV");
    // The reply holds both a task id and a video address; the address wins, so the command has
    // nothing to poll for.
    gateway.answer("POST", std::string(videos_path), 200,
        nlohmann::json { { "task_id", "t-1" }, { "video_url", gateway.origin() + "/clips/wave.MOV" } }.dump());
    // A fixed clock makes the file name predictable, because the copy is named after the current
    // millisecond.
    GatewayFixture fixture(gateway.settings_text(),
        std::make_unique<platform::FixedClock>(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000777))));

    auto answer = fixture.invoke("generate_video_asset",
        video_request({ { "duration", 5 }, { "aspectRatio", " 16:9 " }, { "imageUrl", " https://r/a.png " },
            { "audioUrl", "asset://localhost/a.mp3" }, { "audioRole", " voiceover " },
            { "modelOverrides", { { "video", "gemini-omni" }, { "image", "x" } } } }));
    ASSERT_TRUE(answer) << answer.error();
    // The extension comes from the clip's address and is lower-cased, so wave.MOV is stored as
    // .mov.
    auto path = fixture.data_dir() / "video-tools" / "merge-source-1700000000777-0.mov";
    // The whole object is compared, which also proves that no taskId is reported when the creation
    // reply already had the address.
    EXPECT_EQ(*answer,
        (nlohmann::json { { "path", path.string() }, { "url", gateway.origin() + "/clips/wave.MOV" },
            { "video_prompt", "a wave --duration 5 --ratio 16:9" } }));
    EXPECT_EQ(testing::read_file(path), "clip-bytes");

    auto creation = gateway.requests_to(std::string(videos_path)).at(0);
    EXPECT_EQ(creation.header("Authorization"), "Bearer " + std::string(credential));
    // Parsed JSON treats 5 and 5.0 as equal, so the comparison below could not tell them apart.
    // This search in the raw text pins the duration as a floating-point number.
    EXPECT_NE(creation.body.find(R"("duration":5.0)"), std::string::npos) << creation.body;
    EXPECT_EQ(nlohmann::json::parse(creation.body),
        nlohmann::json::parse(R"({"aspect_ratio":"16:9","audio_role":"voiceover","duration":5.0,"generate_audio":true,
            "image":"https://r/a.png","image_url":"https://r/a.png",
            "metadata":{"aspect_ratio":"16:9","audio_role":"voiceover","ratio":"16:9"},
            "model":"gemini-omni","prompt":"a wave --duration 5 --ratio 16:9","ratio":"16:9"})"));
    EXPECT_EQ(gateway.requests_to(std::string(videos_path) + "/t-1").size(), 0u);

    auto lines = fixture.log_lines();
    EXPECT_EQ(testing::events_of(lines),
        (std::vector<std::string> { "video.asset.request", "video.asset.response", "video.asset.localized" }));
    // The log shows the aspect ratio as it was given, spaces included, but counts the finished
    // prompt: 6 characters of "a wave" plus 13 for " --duration 5" and 13 for " --ratio 16:9" make
    // 32.
    EXPECT_EQ(lines[0]["data"],
        (nlohmann::json { { "aspectRatio", " 16:9 " }, { "duration", 5 }, { "endpoint", gateway.project_base() + "/videos" },
            { "hasAudio", false }, { "hasDeviceId", false }, { "hasReference", true }, { "model", "gemini-omni" },
            { "promptChars", 32 } }));
    EXPECT_EQ(fixture.log_text().find(credential), std::string::npos);
}

TEST(VideoCommand, FollowsTheTaskUntilItHasAUrl)
{
    FakeGateway gateway;
    serve_clip(gateway, "done.mp4");
    // The id holds a slash, dots and a question mark, which would alter the path and start a query
    // if it were put into the address unencoded.
    gateway.answer("POST", std::string(videos_path), 200, R"({"id":"task/../1?x"})");
    // Atomic because the handler can run on a server thread while the test body reads the count.
    std::atomic<int> polls = 0;
    auto clip = gateway.origin() + "/clips/done.mp4";
    gateway.on("GET", std::string(videos_path) + "/task%2F..%2F1%3Fx",
        [&](httplib::Request const&, httplib::Response& response) {
            // The first poll reports a running task. The second has no status at all, just an
            // address nested under "data", and that is enough to finish.
            if (polls++ == 0)
                response.set_content(R"({"status":"RUNNING"})", "application/json");
            else
                response.set_content(nlohmann::json { { "data", { { "video_url", clip } } } }.dump(), "application/json");
        });
    GatewayFixture fixture(gateway.settings_text());

    auto answer = fixture.invoke("generate_video_asset", video_request());
    ASSERT_TRUE(answer) << answer.error();
    // The caller gets the id as the gateway gave it, not in its encoded form.
    EXPECT_EQ((*answer)["taskId"], "task/../1?x");
    EXPECT_EQ((*answer)["url"], clip);
    EXPECT_EQ((*answer)["video_prompt"], "a wave");
    EXPECT_TRUE(std::filesystem::exists((*answer)["path"].get<std::string>()));
    EXPECT_EQ(polls, 2);
    auto status = gateway.requests_to(std::string(videos_path) + "/task%2F..%2F1%3Fx").at(0);
    // With no override in the request, the default model is named both in the query and in the
    // X-Model header of the poll.
    EXPECT_EQ(status.target, std::string(videos_path) + "/task%2F..%2F1%3Fx?model=doubao-seedance-2-0-260128");
    EXPECT_EQ(status.header("X-Model"), "doubao-seedance-2-0-260128");
    EXPECT_EQ(status.header("Authorization"), "Bearer " + std::string(credential));
}

// A poll that is answered is not logged; a refused one is, under its own name.
TEST(VideoCommand, LogsOnlyARefusedPoll)
{
    FakeGateway gateway;
    gateway.answer("POST", std::string(videos_path), 200, R"({"id":"t"})");
    std::atomic<int> polls = 0;
    gateway.on("GET", std::string(videos_path) + "/t", [&](httplib::Request const&, httplib::Response& response) {
        if (polls++ == 0) {
            response.set_content(R"({"status":"RUNNING"})", "application/json");
        } else {
            response.status = 503;
            response.set_content("busy " + std::string(credential), "text/plain");
        }
    });
    GatewayFixture fixture(gateway.settings_text());
    // A short interval keeps the test quick; 4 is the largest number of polls.
    fixture.context().video_poll = { std::chrono::milliseconds(1), 4 };

    auto answer = fixture.invoke("generate_video_asset", video_request());
    ASSERT_FALSE(answer);
    // The refused reply's body becomes the error text, with the credential masked first.
    EXPECT_EQ(answer.error(), "tool_failed:busy [redacted]");
    auto lines = fixture.log_lines();
    EXPECT_EQ(testing::events_of(lines),
        (std::vector<std::string> {
            "video.asset.request", "video.asset.response", "video.asset.status_response", "command.failed" }));
    // Attempts count from zero, so the second poll is attempt 1. Comparing dumped text is stricter
    // than comparing values, which would accept 503.0 for 503.
    EXPECT_EQ(testing::event_data(lines, "video.asset.status_response").dump(),
        nlohmann::json({ { "attempt", 1 }, { "bodyPreview", "busy [redacted]" },
                           { "endpoint", gateway.project_base() + "/videos/t" }, { "status", 503 } })
            .dump());
}

TEST(VideoCommand, Failures)
{
    struct Case {
        std::string name;
        int creation_status;
        std::string creation_body;
        // The poll fields matter once creation has yielded a task id; the cases before "status 500
        // stops at once" fail earlier.
        int poll_status;
        std::string poll_body;
        std::string want;
        std::string event; // the last before the failure's own line, when not empty
    };
    // In the preview case the credential starts at offset 1595, so a cut at 1600 characters would
    // leave "sk-vi", which masking after the cut would miss. "Failed" shows that the status word
    // is matched without regard to case, and "succeeded" that it is also found under "data".
    Case const cases[] = {
        { "creation refused", 400, R"({"error":"sk-video-credential is bad"})", 200, "",
            R"(tool_failed:{"error":"[redacted] is bad"})", "video.asset.response" },
        { "creation not json", 200, "busy", 200, "", "tool_failed:invalid video json: …", "video.asset.response" },
        { "credential cut by the preview", 200, std::string(1595, 'x') + "sk-video-credential", 200, "",
            "tool_failed:invalid video json: …", "video.asset.response" },
        { "neither url nor task", 200, R"({"ok":true})", 200, "",
            R"(tool_failed:video response missing url/task id: {"ok":true})", "video.asset.response" },
        { "empty task id", 200, R"({"id":""})", 200, "",
            R"(tool_failed:video response missing url/task id: {"id":""})", "video.asset.response" },
        { "status 500 stops at once", 200, R"({"id":"t"})", 500, "down", "tool_failed:down",
            "video.asset.status_response" },
        { "status not json", 200, R"({"id":"t"})", 200, "<html>", "tool_failed:invalid video status json: …", "" },
        { "failed word", 200, R"({"id":"t"})", 200, R"({"status":"Failed"})", R"(tool_failed:{"status":"Failed"})", "" },
        { "completed without url", 200, R"({"id":"t"})", 200, R"({"data":{"status":"succeeded"}})",
            R"(tool_failed:video task completed but no url: {"data":{"status":"succeeded"}})",
            "video.asset.completed_missing_url" },
        { "never decides", 200, R"({"id":"t"})", 200, R"({"status":"in_progress"})", "tool_timeout", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gateway for each case keeps the request count checked below from including polls
        // of earlier cases.
        FakeGateway gateway;
        gateway.answer("POST", std::string(videos_path), c.creation_status, c.creation_body);
        gateway.answer("GET", std::string(videos_path) + "/t", c.poll_status, c.poll_body);
        GatewayFixture fixture(gateway.settings_text());
        fixture.context().video_poll = { std::chrono::milliseconds(1), 4 };
        auto answer = fixture.invoke("generate_video_asset", video_request());
        ASSERT_FALSE(answer);
        // A trailing ellipsis marks an expected prefix, as the parser's own wording is not pinned.
        // The character takes three bytes in UTF-8, hence the 3.
        if (c.want.ends_with("…"))
            EXPECT_TRUE(answer.error().starts_with(c.want.substr(0, c.want.size() - 3))) << answer.error();
        else
            EXPECT_EQ(answer.error(), c.want);
        auto lines = fixture.log_lines();
        auto events = testing::events_of(lines);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "command.failed");
        if (!c.event.empty()) {
            ASSERT_GE(events.size(), 2u);
            EXPECT_EQ(events[events.size() - 2], c.event);
        }
        EXPECT_EQ(fixture.log_text().find(credential), std::string::npos);
        // The first five characters are searched for as well, to catch a credential that was cut
        // short before it could be masked.
        EXPECT_EQ(answer.error().find(credential.substr(0, 5)), std::string::npos) << answer.error();
        // An undecided task uses up the 4 attempts set above, one request each, before the command
        // gives up.
        if (c.want == "tool_timeout") {
            EXPECT_EQ(gateway.requests_to(std::string(videos_path) + "/t").size(), 4u);
        }
    }

    // Empty settings are enough here, because a prompt of nothing but spaces is refused before a
    // gateway is needed.
    GatewayFixture fixture("");
    auto empty = fixture.invoke("generate_video_asset", video_request({ { "prompt", "   " } }));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "tool_failed:video prompt is empty");
}

TEST(VideoCommand, LocalCopyIsOptional)
{
    FakeGateway gateway;
    // No handler is set for this clip, so the download fails while the creation itself succeeds.
    gateway.answer("POST", std::string(videos_path), 200,
        nlohmann::json { { "url", gateway.origin() + "/clips/missing.mp4" } }.dump());
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("generate_video_asset", video_request());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(answer->contains("path"));
    auto failed = testing::event_data(fixture.log_lines(), "video.asset.localize_failed");
    EXPECT_TRUE(failed["error"].get<std::string>().starts_with("network_error:")) << failed;
    // is_empty throws for a missing folder, so this shows that the folder was made and that no
    // partial file was left in it.
    EXPECT_TRUE(std::filesystem::is_empty(fixture.data_dir() / "video-tools"));

    FakeGateway data_gateway;
    // A data: address is handed back unchanged. The log ends at the response, with neither a
    // localized nor a localize_failed line, so no copy is attempted.
    data_gateway.answer("POST", std::string(videos_path), 200, R"({"video_url":"data:video/mp4;base64,AAAA"})");
    GatewayFixture data_fixture(data_gateway.settings_text());
    auto data_answer = data_fixture.invoke("generate_video_asset", video_request());
    ASSERT_TRUE(data_answer) << data_answer.error();
    EXPECT_EQ(*data_answer, (nlohmann::json { { "url", "data:video/mp4;base64,AAAA" }, { "video_prompt", "a wave" } }));
    EXPECT_EQ(testing::events_of(data_fixture.log_lines()),
        (std::vector<std::string> { "video.asset.request", "video.asset.response" }));
}

TEST(VideoCommand, CopiesInOneMillisecondKeepTheirFiles)
{
    FakeGateway gateway;
    serve_clip(gateway, "a.mp4");
    gateway.answer("POST", std::string(videos_path), 200,
        nlohmann::json { { "url", gateway.origin() + "/clips/a.mp4" } }.dump());
    // The clock stands still at 5 ms, so both copies want the same name and the second must take a
    // "-1" suffix instead of overwriting the first.
    GatewayFixture fixture(gateway.settings_text(),
        std::make_unique<platform::FixedClock>(std::chrono::system_clock::time_point(std::chrono::milliseconds(5))));
    auto first = fixture.invoke("generate_video_asset", video_request());
    auto second = fixture.invoke("generate_video_asset", video_request());
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["path"], (fixture.data_dir() / "video-tools" / "merge-source-5-0.mp4").string());
    EXPECT_EQ((*second)["path"], (fixture.data_dir() / "video-tools" / "merge-source-5-0-1.mp4").string());
}

TEST(VideoCommand, CredentialStaysWithTheGatewayOnRedirect)
{
    // A poll carries the credential, so a redirect to another
    // host fails it instead of being followed without the header (see decisions.md: credential-stays-home).
    FakeGateway gateway;
    // Keeps the leading colon, so it can be put straight after a host name.
    auto port = gateway.origin().substr(gateway.origin().rfind(':'));
    gateway.answer("POST", std::string(videos_path), 200, R"({"id":"t"})");
    gateway.on("GET", std::string(videos_path) + "/t", [&](httplib::Request const&, httplib::Response& response) {
        // The port stays the same and the host name changes, which already makes it another
        // origin.
        response.set_redirect("http://localhost" + port + "/moved");
    });
    // This reply would let the command succeed, so following the redirect could not go unnoticed.
    gateway.answer("GET", "/moved", 200, R"({"video_url":"data:video/mp4;base64,AAAA"})");
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("generate_video_asset", video_request());
    ASSERT_FALSE(answer);
    // The error names the address that was asked for, not the redirect's target.
    EXPECT_TRUE(answer.error().starts_with("network_error:error sending request for url (" + gateway.project_base()))
        << answer.error();
    EXPECT_TRUE(answer.error().ends_with("): redirect to another origin refused")) << answer.error();
    EXPECT_TRUE(gateway.requests_to("/moved").empty());
}

TEST(VideoCommand, ProductionPollTiming)
{
    // Other tests shorten these defaults, so they are pinned here: 120 attempts 3 seconds apart
    // come to about six minutes.
    VideoPollTiming timing;
    EXPECT_EQ(timing.interval, std::chrono::milliseconds(3000));
    EXPECT_EQ(timing.attempts, 120);
}

}
