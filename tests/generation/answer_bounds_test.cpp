/*
 * Checks the limits on how much of a gateway answer a command reads, parses or repeats in its
 * error. steps() lists the requests under test, and run_step() starts a fresh fake gateway, lets
 * the earlier requests of the command succeed, scripts the one under test and returns what the
 * command answered. The three tests feed it a compressed body that inflates past the byte limit, a
 * long refusal, and JSON of too many values. Routes have to be scripted before the command is
 * invoked, because a request without a route gets a 404.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "fake_gateway.hpp"
#include "gateway_fixture.hpp"
#include "support/gzip_bomb.hpp"
#include "support/wide_json.hpp"

namespace tess {

namespace {

using testing::FakeGateway;
using testing::GatewayFixture;

constexpr std::string_view credential = "AK-bounds-credential";
constexpr std::string_view base = "/v1/tessellarium";

// One gateway command and the request of it under test.
struct Call {
    std::string name;
    std::string command;
    std::string method, path;
    // Left empty for the upload, whose request names a file that exists only once there is a
    // fixture; request_of() fills it in.
    nlohmann::json request;
};

// Every command's first answer, plus the upload's PUT; earlier steps answer
// well (`prepare`).
struct Step : Call {
    // Empty when the request under test is the first one of its command; run_step() then skips it.
    std::function<void(FakeGateway&)> prepare;
};

// Writes the file to upload below the fixture's own data directory. The stream is a temporary, so
// it is flushed and closed at the end of its statement, before the path is handed out.
std::string cached_file(GatewayFixture const& fixture)
{
    auto path = fixture.data_dir() / "uploads" / "poster.png";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "\x89PNG-bytes";
    return path.string();
}

// Adds the fields shared by these requests and wraps the result as the command's payload:
// {"prompt": "a fox"} becomes {"request": {"prompt": "a fox", "accessKey": …, "deviceId":
// "device-1"}}.
nlohmann::json with_credential(nlohmann::json request)
{
    request["accessKey"] = credential;
    request["deviceId"] = "device-1";
    return { { "request", request } };
}

// The content of a chat message is itself JSON text, so the plan is JSON inside a JSON string.
// Answering the chat with it lets the poster command go on to its image request.
std::string const poster_plan
    = nlohmann::json { { "choices", { { { "message", { { "content", R"({"image_prompt":"a cat"})" } } } } } } }.dump();

std::vector<Step> steps(FakeGateway const& gateway)
{
    auto const origin = gateway.origin();
    return {
        { { "skill", "execute_skill", "POST", std::string(base) + "/api/skills/execute",
              { { "request", { { "accessKey", credential }, { "machineId", "m" }, { "skillId", "s" }, { "params", nlohmann::json::object() } } } } },
            {} },
        { { "upload presign", "upload_asset_to_r2", "POST", std::string(base) + "/api/uploads/presign", {} }, {} },
        { { "upload put", "upload_asset_to_r2", "PUT", "/bucket/o.png", {} },
            [origin](FakeGateway& fake) {
                // The answer has to name this gateway as the place to upload to, or the PUT would
                // never arrive here. Its query is no part of the route: the PUT is looked up as
                // /bucket/o.png.
                fake.answer("POST", std::string(base) + "/api/uploads/presign", 200,
                    nlohmann::json { { "uploadUrl", origin + "/bucket/o.png?X-Amz-Signature=sig" }, { "fileId", "f" } }.dump());
            } },
        { { "image", "generate_image_asset", "POST", std::string(base) + "/images/generations",
              with_credential({ { "prompt", "a fox" } }) },
            {} },
        { { "poster chat", "generate_poster", "POST", "/chat", with_credential({ { "message", "a cat" } }) }, {} },
        { { "poster image", "generate_poster", "POST", std::string(base) + "/images/generations",
              with_credential({ { "message", "a cat" } }) },
            [](FakeGateway& fake) { fake.answer("POST", "/chat", 200, poster_plan); } },
        { { "video", "generate_video_asset", "POST", std::string(base) + "/videos", with_credential({ { "prompt", "a wave" } }) },
            {} },
    };
}

nlohmann::json request_of(Step const& step, GatewayFixture const& fixture)
{
    if (step.command != "upload_asset_to_r2")
        return step.request;
    return with_credential({ { "path", cached_file(fixture) } });
}

// Runs the named step's command, the earlier steps answering well and the
// step itself as `answer` sets it up.
CommandAnswer run_step(std::string const& name, std::function<void(FakeGateway&, Step const&)> const& answer)
{
    FakeGateway gateway;
    auto current = steps(gateway);
    // The name must be one that steps() lists, since the search result is used unchecked. The
    // reference points into `current`, which has to live until the command has answered.
    auto const& own = *std::ranges::find(current, name, &Step::name);
    if (own.prepare)
        own.prepare(gateway);
    answer(gateway, own);
    // Declared after the gateway and so destroyed before it: the server outlives the command
    // context that talks to it.
    GatewayFixture fixture(gateway.settings_text());
    return fixture.invoke(own.command, request_of(own, fixture));
}

}

TEST(AnswerBounds, CompressedAnswersAreCountedInflated)
{
    // Regression: an answer of a few hundred bytes that inflates to 128 MiB was read whole.
    struct Case {
        std::string name;
        int status;
        std::string want_error;
    };
    // The limit depends on the command as well as on the path: 8388608 is 8 MiB and 33554432 is 32
    // MiB, and the image command has a higher limit than the poster's image request although both
    // post to the same route.
    auto const too_large = std::string("network_error:response body is larger than ");
    Case const cases[] = {
        { "skill", 200, too_large + "8388608 bytes" },
        { "upload presign", 200, too_large + "8388608 bytes" },
        // Only the head of a refused upload is read.
        { "upload put", 403, "tool_failed:r2 upload failed: status=403; body=" + std::string(1200, ' ') },
        { "image", 200, too_large + "112896684 bytes" },
        { "poster chat", 200, too_large + "8388608 bytes" },
        { "poster image", 200, too_large + "33554432 bytes" },
        { "video", 200, too_large + "8388608 bytes" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = run_step(c.name, [status = c.status](FakeGateway& gateway, Step const& own) {
            gateway.on(own.method, own.path, [status](httplib::Request const&, httplib::Response& response) {
                testing::answer_gzip_bomb(response, status);
            });
        });
        // A failed ASSERT leaves the whole test, so error() is read only when there is one.
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.want_error);
    }
}

TEST(AnswerBounds, ErrorsCarryOnlyThePreviewOfARefusal)
{
    // Regression: a refused answer's whole body became the error text.
    std::string const prose(100000, 'x');
    struct Want {
        std::string name;
        std::string error;
    };
    // The previews keep 1200 or 1600 of the 100000 characters. The skill's text is cut first and
    // wrapped as an error object afterwards, so the closing quote and brace survive the cut.
    Want const wants[] = {
        { "skill", R"(tool_failed:{"error":")" + prose.substr(0, 1200) + "\"}" },
        { "upload presign", "tool_failed:" + prose.substr(0, 1200) },
        { "upload put", "tool_failed:r2 upload failed: status=500; body=" + prose.substr(0, 1200) },
        { "image", "tool_failed:" + prose.substr(0, 1600) },
        { "poster chat", "tool_failed:" + prose.substr(0, 1200) },
        { "poster image", "tool_failed:" + prose.substr(0, 1600) },
        { "video", "tool_failed:" + prose.substr(0, 1600) },
    };
    for (auto const& want : wants) {
        SCOPED_TRACE(want.name);
        auto answer = run_step(want.name, [&](FakeGateway& gateway, Step const& own) {
            gateway.answer(own.method, own.path, 500, prose, "text/plain");
        });
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), want.error);
    }
}

TEST(AnswerBounds, AnswersOfTooManyValuesAreRefusedBeforeTheyAreATree)
{
    // Regression: 7.9 MiB of `[{},{},…]` passed every byte cap and became
    // some 300 MiB of tree.
    auto const wide = tess::testing::empty_objects_array(1'000'001);
    struct Want {
        std::string name;
        std::string error; // the start of it; empty: answered as text
    };
    std::string const too_many = " json: more than 1000000 values; body=[{},{},";
    Want const wants[] = {
        // A skill's answer that does not read is answered as its text.
        { "skill", "" },
        { "upload presign", "tool_failed:invalid upload presign" + too_many },
        { "image", "tool_failed:invalid image" + too_many },
        { "poster chat", "tool_failed:invalid chat" + too_many },
        { "poster image", "tool_failed:invalid image" + too_many },
        { "video", "tool_failed:invalid video" + too_many },
    };
    for (auto const& want : wants) {
        SCOPED_TRACE(want.name);
        auto answer = run_step(want.name, [&](FakeGateway& gateway, Step const& own) {
            gateway.answer(own.method, own.path, 200, wide, "application/json");
        });
        if (want.error.empty()) {
            ASSERT_TRUE(answer) << answer.error().substr(0, 300);
            // The text comes back whole, without a cut. The inner parentheses keep the commas
            // between the braces from splitting the macro's arguments.
            EXPECT_EQ(*answer, (nlohmann::json { { "error", wide } }));
        } else {
            ASSERT_FALSE(answer);
            EXPECT_TRUE(answer.error().starts_with(want.error)) << answer.error().substr(0, 300);
        }
    }
}

}
