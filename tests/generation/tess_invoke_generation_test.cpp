/*
 * Runs the command-line tool as a separate process for image, poster, video and skill commands,
 * against one fake gateway and one data directory. Each step sets the gateway's answers, starts
 * the tool through the shell, and checks the answer it printed. The order matters: later steps
 * give a route a new answer, and the last checks read the log that all the runs have written to.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "fake_gateway.hpp"
#include "support/run_command.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

using testing::FakeGateway;

constexpr std::string_view credential = "sk-invoke-credential";

struct Run {
    int status;
    // A discarded value when standard output was not valid JSON.
    nlohmann::json answer;
};

// Runs the command-line tool against the fake gateway; standard output must
// hold the answer only (the skill printed a diagnostic line there).
Run run_tess_invoke(testing::TempDir const& dir, FakeGateway const& gateway, std::string const& name,
    nlohmann::json const& payload)
{
    auto settings = dir.path() / "settings.env";
    // The stream closes at the end of the statement, so the settings are complete before the tool
    // starts.
    std::ofstream(settings) << gateway.settings_text();
    auto arguments = payload.dump();
    // The payload goes to the shell in single quotes, so its text must not contain one. The short
    // poll interval keeps the video step fast, and dropping standard error leaves only standard
    // output to parse.
    auto command = std::string(TESS_INVOKE_PATH) + " --data-dir '" + (dir.path() / "data").string() + "' --settings '"
        + settings.string() + "' --video-poll-ms 10 " + name + " '" + arguments + "' 2>/dev/null";
    auto [status, output] = testing::run_command(command);
    // The last argument turns exceptions off, so stray output fails the caller's comparisons
    // instead of throwing here.
    return { status, nlohmann::json::parse(output, nullptr, false) };
}

}

TEST(TessInvokeGeneration, ImagePosterVideoAndSkillThroughTheCommandLine)
{
    FakeGateway gateway;
    testing::TempDir dir;
    auto const data = dir.path() / "data";
    std::string const base = "/v1/tessellarium";

    gateway.answer("POST", base + "/images/generations", 200,
        nlohmann::json { { "data", { { { "url", gateway.origin() + "/files/i.webp" } } } } }.dump());
    // The address and the content type both say webp, which is the extension expected on the
    // stored file.
    gateway.on("GET", "/files/i.webp", [](httplib::Request const&, httplib::Response& response) {
        response.set_content("RIFF-webp", "image/webp");
    });
    auto image = run_tess_invoke(dir, gateway, "generate_image_asset",
        { { "request", { { "accessKey", credential }, { "deviceId", "d" }, { "prompt", "fox" } } } });
    ASSERT_EQ(image.status, 0) << image.answer;
    EXPECT_EQ(image.answer["sourceUrl"], gateway.origin() + "/files/i.webp");
    auto image_path = image.answer["path"].get<std::string>();
    EXPECT_TRUE(image_path.starts_with((data / "uploads" / "generated-images").string()));
    EXPECT_TRUE(image_path.ends_with(".webp"));
    EXPECT_EQ(image.answer["url"], "file://" + image_path);
    // The prompt that comes back is the user's text, a blank line and then the added canvas
    // requirement.
    EXPECT_TRUE(image.answer["image_prompt"].get<std::string>().starts_with("fox\n\n[Canvas Requirement] infer"));

    // The same route now fails. The tool exits with 1 and still prints JSON: a single string
    // holding the error and the gateway's body.
    gateway.answer("POST", base + "/images/generations", 502, "<h1>502 Bad Gateway</h1>", "text/html");
    auto refused = run_tess_invoke(dir, gateway, "generate_image_asset",
        { { "request", { { "accessKey", credential }, { "deviceId", "d" }, { "prompt", "fox" } } } });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.answer, "tool_failed:<h1>502 Bad Gateway</h1>");

    // The content is itself JSON text, so its quotes are escaped and it has to be parsed a second
    // time to reach the message and prompt.
    gateway.answer("POST", "/chat", 200,
        R"({"choices":[{"message":{"content":"{\"message\":\"好\",\"image_prompt\":\"poster\"}"}}]})");
    gateway.answer("POST", base + "/images/generations", 200, R"({"data":[{"url":"https://img.example/p.png"}]})");
    auto poster = run_tess_invoke(dir, gateway, "generate_poster",
        { { "request", { { "accessKey", credential }, { "deviceId", "d" }, { "message", "海报" } } } });
    ASSERT_EQ(poster.status, 0) << poster.answer;
    EXPECT_EQ(poster.answer["message"], "好");
    // The poster answer passes on the gateway's address, while the image step above also stores a
    // local copy.
    EXPECT_EQ(poster.answer["image_url"], "https://img.example/p.png");

    // Atomic because the handler can run on a server thread while the test reads the count.
    std::atomic<int> polls = 0;
    gateway.answer("POST", base + "/videos", 200, R"({"task_id":"v1"})");
    gateway.on("GET", base + "/videos/v1", [&](httplib::Request const&, httplib::Response& response) {
        // The increment comes after the comparison: the first two polls see 0 and 1 and are told
        // to wait, and the third sees 2 and gets the address, leaving the count at 3.
        if (polls++ < 2)
            response.set_content(R"({"status":"queued"})", "application/json");
        else
            response.set_content(R"({"output":{"url":")" + gateway.origin() + R"(/files/v.mp4"}})", "application/json");
    });
    gateway.on("GET", "/files/v.mp4", [](httplib::Request const&, httplib::Response& response) {
        response.set_content("mp4-bytes", "video/mp4");
    });
    auto video = run_tess_invoke(dir, gateway, "generate_video_asset",
        { { "request", { { "accessKey", credential }, { "deviceId", "d" }, { "prompt", "sea" }, { "duration", 4 } } } });
    ASSERT_EQ(video.status, 0) << video.answer;
    EXPECT_EQ(video.answer["taskId"], "v1");
    auto video_path = video.answer["path"].get<std::string>();
    // Only the start of the file name is fixed, so the check stops at the prefix and the stored
    // bytes are compared next.
    EXPECT_TRUE(video_path.starts_with((data / "video-tools" / "merge-source-").string())) << video_path;
    EXPECT_EQ(testing::read_file(video_path), "mp4-bytes");
    // Exactly three polls also shows that polling stops once an address arrives.
    EXPECT_EQ(polls, 3);

    gateway.answer("POST", base + "/api/skills/execute", 200, R"({"result":{"b":1,"a":[true]}})");
    auto skill = run_tess_invoke(dir, gateway, "execute_skill",
        { { "request", { { "accessKey", credential }, { "machineId", "m" }, { "skillId", "s" }, { "params", {} } } } });
    EXPECT_EQ(skill.status, 0);
    // Both sides are parsed values, so the order of the keys does not matter.
    EXPECT_EQ(skill.answer, nlohmann::json::parse(R"({"result":{"a":[true],"b":1}})"));
    // A successful status with a body that is not JSON is wrapped in an object with an error
    // field, so the answer remains valid JSON.
    gateway.answer("POST", base + "/api/skills/execute", 200, "not json at all", "text/plain");
    auto prose = run_tess_invoke(dir, gateway, "execute_skill",
        { { "request", { { "accessKey", credential }, { "machineId", "m" }, { "skillId", "s" }, { "params", {} } } } });
    EXPECT_EQ(prose.answer, (nlohmann::json { { "error", "not json at all" } }));

    auto log = testing::read_file(data / "tessellarium-desktop.log");
    // The quotes are part of the search, so an event name matches only as a whole and not as the
    // start of a longer one.
    for (auto event : { "\"image.asset.request\"", "\"image.asset.response\"", "\"image.asset.localized\"",
             "\"poster.image.response\"", "\"video.asset.localized\"", "\"skill.execute.response\"" })
        EXPECT_NE(log.find(event), std::string::npos) << event;
    // The key was sent in every run, so this one search covers the failed image call as well as
    // the successes.
    EXPECT_EQ(log.find(credential), std::string::npos);
}

}
