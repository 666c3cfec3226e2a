/*
 * Runs generate_poster from end to end against a fake HTTP gateway. The command sends a chat
 * request for a plan, reads the plan's JSON from the reply and, if it holds an image prompt, sends
 * a second request that draws the image; the answer joins both. Tests register replies on
 * FakeGateway, build GatewayFixture from its settings text, invoke the command and inspect the
 * answer, the recorded requests and the log. The gateway must therefore exist before the fixture.
 * The last test needs none, as its arguments are refused while being decoded.
 */
#include <gtest/gtest.h>

#include "fake_gateway.hpp"
#include "gateway_fixture.hpp"
#include "generation/poster_texts.hpp"

namespace tess {

namespace {

using testing::FakeGateway;
using testing::GatewayFixture;

constexpr std::string_view images_path = "/v1/tessellarium/images/generations";
constexpr std::string_view credential = "sk-poster-credential";

// Builds valid arguments and lets a test replace single fields. update does not treat null as
// removal, so a null field is sent as an explicit null, not as a missing key.
nlohmann::json poster_request(nlohmann::json fields = nlohmann::json::object())
{
    nlohmann::json request = {
        { "sessionId", "s-1" },
        { "accessKey", credential },
        { "deviceId", "device-1" },
        { "message", "  做一张咖啡海报  " },
        { "aspectRatio", "9:16" },
    };
    request.update(fields);
    return { { "request", request } };
}

// The reply nests the text as choices[0].message.content; the extra braces make choices an array
// of one. dump escapes the content, so a JSON plan travels as a string inside JSON.
std::string chat_answer(std::string const& content)
{
    return nlohmann::json { { "choices", { { { "message", { { "content", content } } } } } } }.dump();
}

// The command has to strip both the Markdown fence and the blanks around the image prompt, since
// the answer is expected to hold the bare words.
std::string const plan_text = "```json\n"
                              R"({"message":"方案","image_prompt":"  coffee poster  ","aspect_ratio":"9:16","poster_meta":{"style":"warm"}})"
                              "\n```";

}

TEST(PosterCommand, PlansAndDrawsOneTurn)
{
    FakeGateway gateway;
    gateway.answer("POST", "/chat", 200, chat_answer(plan_text));
    gateway.answer("POST", std::string(images_path), 200, R"({"data":[{"url":"https://img.example/p.png"}]})");
    GatewayFixture fixture(gateway.settings_text());

    // The user entry's images must not be passed on: the messages checked below hold only content
    // and role.
    auto history = nlohmann::json::array({
        { { "role", "user" }, { "content", "先前" }, { "images", { "x" } } },
        { { "role", "assistant" }, { "content", "好的" } },
    });
    auto answer = fixture.invoke("generate_poster", poster_request({ { "history", history } }));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer,
        (nlohmann::json {
            { "aspect_ratio", "9:16" },
            { "image_prompt", "coffee poster" },
            { "image_url", "https://img.example/p.png" },
            { "message", "方案" },
            { "poster_meta", { { "style", "warm" } } },
            { "session_id", "s-1" },
        }));

    auto chats = gateway.requests_to("/chat");
    ASSERT_EQ(chats.size(), 1u);
    // The two steps carry the key in different places: chat in its body, the image step in the
    // Authorization header.
    EXPECT_EQ(chats[0].header("Authorization"), "");
    auto body = nlohmann::json::parse(chats[0].body);
    EXPECT_TRUE(chats[0].body.starts_with(R"({"accessKey":")")) << "keys in ascending order";
    EXPECT_EQ(body["appId"], "tessellarium");
    EXPECT_EQ(body["model"], "gpt-5.5");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["userId"], "device-1");
    // An earlier assistant turn is rewritten as JSON, with an empty image_prompt when the entry
    // has none. The new message is trimmed, and the chosen ratio is appended to it as an
    // instruction.
    auto messages = nlohmann::json::array({
        { { "content", poster_system_prompt }, { "role", "system" } },
        { { "content", "先前" }, { "role", "user" } },
        { { "content", R"({"image_prompt":"","message":"好的"})" }, { "role", "assistant" } },
        { { "content", "做一张咖啡海报\n\n[系统提示：用户已选择海报尺寸为 9:16，请严格使用该宽高比，不要自行更换。]" }, { "role", "user" } },
    });
    EXPECT_EQ(body["messages"], messages);

    auto images = gateway.requests_to(std::string(images_path));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].header("Authorization"), "Bearer " + std::string(credential));
    auto image_body = nlohmann::json::parse(images[0].body);
    EXPECT_EQ(image_body["model"], "gpt-image-2");
    EXPECT_EQ(image_body["n"], 1);
    // No size goes out for gpt-image-2 under these settings, so the shape is asked for only
    // through the canvas text in the prompt.
    EXPECT_FALSE(image_body.contains("size"));
    EXPECT_TRUE(image_body["prompt"].get<std::string>().starts_with(
        "coffee poster\n\n[Canvas Requirement] vertical 9:16 canvas, suitable for mobile poster or story format."));

    auto lines = fixture.log_lines();
    EXPECT_EQ(testing::events_of(lines),
        (std::vector<std::string> { "poster.chat.request", "poster.chat.response", "poster.image.request",
            "poster.image.response" }));
    // The whole data object is compared, so a message's text added to the log would fail here. The
    // count of 4 is the system prompt, two history entries and the new message.
    EXPECT_EQ(lines[0]["data"],
        (nlohmann::json { { "aspectRatio", "9:16" }, { "endpoint", gateway.origin() + "/chat" }, { "hasReference", false },
            { "messages", 4 }, { "model", "gpt-5.5" } }));
    EXPECT_EQ(lines[2]["data"]["sizeAspect"], "9:16");
    EXPECT_EQ(lines[2]["data"]["sendSizeParam"], false);
    EXPECT_EQ(fixture.log_text().find(credential), std::string::npos);
}

TEST(PosterCommand, HistoryKeepsTheFirstTwelvePlaces)
{
    FakeGateway gateway;
    gateway.answer("POST", "/chat", 200, chat_answer(R"({"message":"只聊天","image_prompt":" "})"));
    GatewayFixture fixture(gateway.settings_text());
    auto history = nlohmann::json::array();
    for (int index = 0; index < 15; ++index) {
        // Entry 3 has a role that history does not take and entry 4 a known role in the wrong
        // case; both must be left out.
        std::string role = index == 3 ? "system" : index == 4 ? "User" : index % 2 ? "assistant" : "user";
        history.push_back({ { "role", role }, { "content", "turn " + std::to_string(index) }, { "imagePrompt", "p" } });
    }
    auto answer = fixture.invoke("generate_poster", poster_request({ { "history", history } }));
    ASSERT_TRUE(answer) << answer.error();
    auto messages = nlohmann::json::parse(gateway.requests_to("/chat").at(0).body)["messages"];
    // System, entries 0..11 without the two of other roles, the new message.
    ASSERT_EQ(messages.size(), 1u + 10u + 1u);
    // Index 0 is the system prompt, entries 0 to 2 take 1 to 3, and entries 5 to 11 take 4 to 10.
    // The dropped entries use up their places and are not made good from entries 12 to 14.
    EXPECT_EQ(messages[10]["content"], R"({"image_prompt":"p","message":"turn 11"})");
    // A blank image prompt answers the plan alone.
    EXPECT_EQ((*answer)["image_prompt"], nullptr);
    EXPECT_EQ((*answer)["image_url"], nullptr);
    EXPECT_EQ((*answer)["message"], "只聊天");
    // One request and two log lines show that the drawing step was not started.
    EXPECT_EQ(gateway.requests().size(), 1u);
    EXPECT_EQ(fixture.log_lines().size(), 2u);
}

TEST(PosterCommand, PlansThatSayLittle)
{
    struct Case {
        std::string name, reply;
        nlohmann::json want_message, want_aspect, want_meta;
    };
    // An array or a plain string is valid JSON without fields, so the defaults apply. They replace
    // only missing keys: a null poster_meta and an empty message are kept as given.
    Case const cases[] = {
        { "array plan", "[1,2]", "海报方案已生成", "3:4", nlohmann::json::object() },
        { "string plan", R"("just text")", "海报方案已生成", "3:4", nlohmann::json::object() },
        { "null meta kept", R"({"poster_meta":null,"aspect_ratio":"2:3"})", "海报方案已生成", "2:3", nullptr },
        { "empty message kept", R"({"message":""})", "", "3:4", nlohmann::json::object() },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        gateway.answer("POST", "/chat", 200, chat_answer(c.reply));
        GatewayFixture fixture(gateway.settings_text());
        // The null overrides the helper's 9:16, so the 3:4 in the table is the default and not the
        // user's choice.
        auto answer = fixture.invoke("generate_poster", poster_request({ { "aspectRatio", nullptr } }));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ((*answer)["message"], c.want_message);
        EXPECT_EQ((*answer)["aspect_ratio"], c.want_aspect);
        EXPECT_EQ((*answer)["poster_meta"], c.want_meta);
        EXPECT_EQ((*answer)["image_url"], nullptr);
    }
}

TEST(PosterCommand, ReferencesAndSizes)
{
    struct Case {
        std::string name, settings;
        nlohmann::json fields;
        // Null here and in want_size means that the key must be missing from the image request.
        nlohmann::json want_image_url;
        nlohmann::json want_size;
    };
    std::string const switch_on = "IMAGE_SEND_REFERENCE_PARAM=on\n";
    // With the switch on, just one reference is sent: the first entry that is an https address or
    // a data URI. Local entries before it are passed over and raise no error. The seedream row's
    // 1440x2560 is 9:16, as 1440 / 2560 = 0.5625.
    Case const cases[] = {
        { "reference, switch off", "", { { "images", { "asset://localhost/a.png" } } }, nullptr, nullptr },
        { "reference, switch on", switch_on, { { "images", { "https://r/a.png", "https://r/b.png" } } },
            "https://r/a.png", nullptr },
        // The fault: an attachment's asset URL or path went out as the
        // reference, naming the user's home folder.
        { "local references are never sent; the first the gateway can read is", switch_on,
            { { "images",
                { "asset://localhost/%2Fhome%2Fana%2Fuploads%2Fupload-1.png", "/home/ana/uploads/upload-2.png",
                    "file:///home/ana/uploads/upload-3.png", "data:image/png;base64,QQ==", "https://r/a.png" } } },
            "data:image/png;base64,QQ==", nullptr },
        { "only local references: none is sent", switch_on,
            { { "images", { "asset://localhost/%2Fhome%2Fana%2Fa.png", "/home/ana/b.png" } } }, nullptr, nullptr },
        { "seedream infers the size from the message", "",
            { { "modelOverrides", { { "image", "doubao-seedream-5-0-260128" } } }, { "message", "手机壁纸" } }, nullptr,
            "1440x2560" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        gateway.answer("POST", "/chat", 200, chat_answer(R"({"image_prompt":"p","aspect_ratio":"auto"})"));
        gateway.answer("POST", std::string(images_path), 200, R"({"data":[{"b64_json":"QQ=="}]})");
        GatewayFixture fixture(gateway.settings_text(c.settings));
        auto answer = fixture.invoke("generate_poster", poster_request(c.fields));
        ASSERT_TRUE(answer) << answer.error();
        // Bare base64 from the gateway is wrapped as a PNG data URI, which a page can show
        // directly.
        EXPECT_EQ((*answer)["image_url"], "data:image/png;base64,QQ==");
        auto body = nlohmann::json::parse(gateway.requests_to(std::string(images_path)).at(0).body);
        // This depends on what was asked, not on what is sent: the instruction ends the prompt
        // even if the switch is off or only local entries were given and no image_url goes out.
        bool has_reference = c.fields.contains("images");
        auto const& prompt = body["prompt"].get_ref<std::string const&>();
        EXPECT_EQ(prompt.ends_with("\n\n" + std::string(poster_reference_instruction)), has_reference);
        EXPECT_EQ(prompt.starts_with(has_reference ? "p\n\n\n\n[Canvas Requirement]" : "p\n\n[Canvas Requirement]"), true)
            << prompt;
        // A missing key becomes null for the comparison. contains is asked first because
        // operator[] would add the key to this non-const body.
        EXPECT_EQ(body.contains("image_url") ? body["image_url"] : nlohmann::json(), c.want_image_url);
        // The chat request is searched too, and the path is looked for both plain and
        // percent-encoded, the form it has inside an asset URL.
        for (auto const& request : gateway.requests()) {
            for (std::string_view local : { "/home/ana", "%2Fhome%2Fana" })
                EXPECT_EQ(request.body.find(local), std::string::npos) << request.body;
        }
        EXPECT_EQ(body.contains("size") ? body["size"] : nlohmann::json(), c.want_size);
    }
}

TEST(PosterCommand, Failures)
{
    struct Case {
        std::string name;
        int chat_status;
        std::string chat_body;
        std::string image_body;
        std::string want;
    };
    // The rows follow the command's steps: chat status, chat body, the plan inside it, then the
    // image reply. An address of a refused kind is reported just like a missing image, with the
    // reply quoted.
    Case const cases[] = {
        { "chat 500", 500, "oops", "", "tool_failed:oops" },
        { "empty chat body", 200, "", "", "tool_failed:invalid chat json: …" },
        { "no plan", 200, chat_answer("hello"), "", "tool_failed:poster planning returned non-json content: hello" },
        { "image without image", 200, chat_answer(R"({"image_prompt":"p"})"), R"({"data":[{}]})",
            R"(tool_failed:image response missing url/base64: {"data":[{}]})" },
        { "image not json", 200, chat_answer(R"({"image_prompt":"p"})"), "nope", "tool_failed:invalid image json: …" },
        // Regression: any scheme was answered, and reached the page's <img src>.
        { "script address", 200, chat_answer(R"({"image_prompt":"p"})"), R"x({"data":[{"url":"javascript:alert(1)"}]})x",
            R"x(tool_failed:image response missing url/base64: {"data":[{"url":"javascript:alert(1)"}]})x" },
        { "data address of another type", 200, chat_answer(R"({"image_prompt":"p"})"),
            R"({"data":[{"image_url":"data:text/html,x"}]})",
            R"(tool_failed:image response missing url/base64: {"data":[{"image_url":"data:text/html,x"}]})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        gateway.answer("POST", "/chat", c.chat_status, c.chat_body);
        gateway.answer("POST", std::string(images_path), 200, c.image_body);
        GatewayFixture fixture(gateway.settings_text());
        auto answer = fixture.invoke("generate_poster", poster_request());
        ASSERT_FALSE(answer);
        if (c.want.ends_with("…")) {
            // The … takes three bytes in UTF-8, hence the 3. The wording between this prefix and
            // the body part is left open.
            EXPECT_TRUE(answer.error().starts_with(c.want.substr(0, c.want.size() - 3))) << answer.error();
            EXPECT_NE(answer.error().find("; body="), std::string::npos);
        } else {
            EXPECT_EQ(answer.error(), c.want);
        }
    }
}

TEST(PosterCommand, CredentialFollowsNoRedirectToAnotherPort)
{
    // Regression: a 307 re-sent the chat body with the access key, or the
    // image request's credential, to the other server.
    struct Case {
        std::string name;
        // Tells which step is redirected; moved_path is the path that the error must name.
        bool chat_moves;
        std::string moved_path;
    };
    Case const cases[] = {
        { "chat step (key in the body)", true, "/chat" },
        { "image step (key in the header)", false, std::string(images_path) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        FakeGateway elsewhere;
        // A 307 keeps the method and body, so a client that followed it would repeat the POST. The
        // lambda refers to elsewhere and c, which both outlive the command's run.
        auto moved = [&](httplib::Request const&, httplib::Response& response) {
            response.set_redirect(elsewhere.origin() + c.moved_path, 307);
        };
        if (c.chat_moves)
            gateway.on("POST", "/chat", moved);
        else
            gateway.answer("POST", "/chat", 200, chat_answer(plan_text));
        gateway.on("POST", std::string(images_path), moved);
        // The other server would answer properly, so following the redirect would let the command
        // succeed and trip the ASSERT_FALSE below.
        elsewhere.answer("POST", "/chat", 200, chat_answer(plan_text));
        elsewhere.answer("POST", std::string(images_path), 200, R"({"data":[{"url":"https://img.example/p.png"}]})");
        GatewayFixture fixture(gateway.settings_text());
        auto answer = fixture.invoke("generate_poster", poster_request());
        ASSERT_FALSE(answer);
        // The error names the address first asked, not the redirect's target.
        EXPECT_EQ(answer.error(),
            "network_error:error sending request for url (" + gateway.origin() + c.moved_path
                + "): redirect to another origin refused");
        // Even a request without the key would fail this check.
        EXPECT_TRUE(elsewhere.requests().empty());
    }
}

TEST(PosterCommand, SessionIdDefaultsToTheTimeId)
{
    FakeGateway gateway;
    gateway.answer("POST", "/chat", 200, chat_answer(R"({"message":"m"})"));
    // For a null session id the command uses the clock's milliseconds since the epoch as decimal
    // text, which the fixed clock makes a known value.
    GatewayFixture fixture(gateway.settings_text(),
        std::make_unique<platform::FixedClock>(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000042))));
    auto answer = fixture.invoke("generate_poster", poster_request({ { "sessionId", nullptr } }));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["session_id"], "1700000000042");
}

}

namespace tess {

TEST(PosterCommand, ArgumentsAreDecodedBeforeAnythingRuns)
{
    testing::GatewayFixture fixture("");
    struct Case {
        std::string name;
        nlohmann::json request;
        std::string want_ending;
    };
    // A struct may also arrive as an array of its fields in order, and then its length counts: 8
    // places for the request, 3 for a history entry. Values are not converted, so the number 1 is
    // refused as an image.
    Case const cases[] = {
        { "short array", { nullptr, "k", "d" }, "invalid length 3, expected struct GeneratePosterRequest with 8 elements" },
        { "short history entry", { { "accessKey", "k" }, { "deviceId", "d" }, { "message", "m" }, { "history", { { "user" } } } },
            "invalid length 1, expected struct PosterHistoryMessage with 3 elements" },
        { "history role missing", { { "accessKey", "k" }, { "deviceId", "d" }, { "message", "m" },
            { "history", { { { "content", "c" } } } } }, "missing field `role`" },
        { "image not a text", { { "accessKey", "k" }, { "deviceId", "d" }, { "message", "m" }, { "images", { 1 } } },
            "invalid type: integer `1`, expected a string" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = fixture.invoke("generate_poster", { { "request", c.request } });
        ASSERT_FALSE(answer);
        EXPECT_TRUE(answer.error().starts_with("invalid args `request` for command `generate_poster`: ")) << answer.error();
        EXPECT_TRUE(answer.error().ends_with(c.want_ending)) << answer.error();
    }
    // The array form works for this command too. Its fifth place wants a number, and the text "5"
    // is not turned into one.
    auto video = fixture.invoke("generate_video_asset", { { "request", { "k", "d", "p", nullptr, "5" } } });
    ASSERT_FALSE(video);
    EXPECT_TRUE(video.error().ends_with("invalid type: string \"5\", expected f64")) << video.error();
    // Only the refusals reached the log: nothing of the command ran.
    for (auto const& event : testing::events_of(fixture.log_lines()))
        EXPECT_EQ(event, "command.failed");
}

}
