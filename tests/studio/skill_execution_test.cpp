/*
 * Drives the execute_skill command from its JSON arguments to a fake HTTP gateway and back,
 * checking what is sent, answered and logged. A typical test scripts a FakeGateway, builds a
 * GatewayFixture from settings text that points at it, invokes the command, then reads the
 * recorded requests and log lines. A 200 reply becomes the answer, wrapped in an error object when
 * it is not JSON; the error statuses tried here give a tool_failed text, and a failed transport
 * gives a network_error text. The access key travels in the request body and must stay out of the
 * log.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "generation/fake_gateway.hpp"
#include "generation/gateway_fixture.hpp"

namespace tess {

namespace {

using testing::FakeGateway;
using testing::GatewayFixture;

constexpr std::string_view skill_path = "/v1/tessellarium/api/skills/execute";
constexpr std::string_view credential = "sk-skill-credential";

nlohmann::json skill_request(nlohmann::json fields = nlohmann::json::object())
{
    nlohmann::json request = {
        { "accessKey", credential },
        { "machineId", "device-1" },
        { "skillId", "tessellarium.outline.image" },
        { "params", { { "topic", "咖啡" }, { "pages", 6 } } },
    };
    // Merges at the top level only: a given "params" would replace the whole default object, not
    // add to it.
    request.update(fields);
    return { { "request", request } };
}

}

TEST(SkillExecution, ForwardsTheRequest)
{
    struct Case {
        std::string name;
        nlohmann::json fields;
        std::string settings;
        nlohmann::json want_app_id, want_file_ids, want_model;
    };
    // An absent app id comes from the settings, or from the default when they name none. An empty
    // app id is not absent and is sent as it is, even with one in the settings. Absent file ids go
    // out as [] and an absent model as null, so the body has the same keys in each case.
    Case const cases[] = {
        { "defaults", nlohmann::json::object(), "", "tessellarium", nlohmann::json::array(), nullptr },
        { "app id from the settings", nlohmann::json::object(), "RELAYDOCK_APP_ID=studio\n", "studio",
            nlohmann::json::array(), nullptr },
        { "empty app id kept", { { "appId", "" }, { "fileIds", { "f1" } }, { "model", "gpt-5.5" } },
            "RELAYDOCK_APP_ID=studio\n", "", { "f1" }, "gpt-5.5" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        gateway.answer("POST", std::string(skill_path), 200, R"({"result":{"z":1,"a":2}})");
        GatewayFixture fixture(gateway.settings_text(c.settings));
        auto answer = fixture.invoke("execute_skill", skill_request(c.fields));
        ASSERT_TRUE(answer) << answer.error();
        // The gateway sends z before a; nlohmann::json objects sort their keys, so the answer has
        // a first.
        EXPECT_EQ(answer->dump(), R"({"result":{"a":2,"z":1}})");

        auto seen = gateway.requests_to(std::string(skill_path)).at(0);
        EXPECT_EQ(seen.header("Authorization"), "");
        EXPECT_EQ(seen.header("Content-Type"), "application/json");
        EXPECT_EQ(seen.body,
            nlohmann::json({ { "accessKey", credential }, { "appId", c.want_app_id }, { "fileIds", c.want_file_ids },
                               { "machineId", "device-1" }, { "model", c.want_model },
                               { "params", { { "pages", 6 }, { "topic", "咖啡" } } },
                               { "skillId", "tessellarium.outline.image" } })
                .dump(-1, ' ', false));
        auto lines = fixture.log_lines();
        EXPECT_EQ(testing::events_of(lines),
            (std::vector<std::string> { "skill.execute.request", "skill.execute.response" }));
        // Equality with the full object also proves that neither the access key nor the params are
        // logged with the request.
        EXPECT_EQ(lines[0]["data"],
            (nlohmann::json { { "endpoint", gateway.project_base() + "/api/skills/execute" }, { "model", c.want_model },
                { "skillId", "tessellarium.outline.image" } }));
    }
}

TEST(SkillExecution, Answers)
{
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::optional<std::string> want_answer; // compact JSON; none when the call fails
        std::string want_error;
    };
    // A body that is not JSON, even an empty one, is wrapped as {"error": text}, while valid JSON
    // passes through whatever its type. The stray byte FF becomes the replacement character, EF BF
    // BD in UTF-8. The 200000 brackets never close, so they come back as text too.
    Case const cases[] = {
        { "prose", 200, "plain prose", R"({"error":"plain prose"})", "" },
        { "empty", 200, "", R"({"error":""})", "" },
        { "array", 200, "[1,\"x\"]", R"([1,"x"])", "" },
        { "invalid UTF-8", 200, "bad \xff byte", "{\"error\":\"bad \xEF\xBF\xBD byte\"}", "" },
        { "deep nesting", 200, std::string(200000, '['), R"({"error":")" + std::string(200000, '[') + "\"}", "" },
        { "500 prose", 500, "boom", std::nullopt, R"(tool_failed:{"error":"boom"})" },
        { "502 JSON", 502, R"({"msg":"x","code":1})", std::nullopt, R"(tool_failed:{"code":1,"msg":"x"})" },
        { "echoed credential", 401, R"({"error":"sk-skill-credential expired"})", std::nullopt,
            R"(tool_failed:{"error":"[redacted] expired"})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        // JSON bodies are served as text/plain as well, so recognising them must not depend on the
        // content type.
        gateway.answer("POST", std::string(skill_path), c.status, c.body, "text/plain");
        GatewayFixture fixture(gateway.settings_text());
        auto answer = fixture.invoke("execute_skill", skill_request());
        if (c.want_answer) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(dump_json(*answer), *c.want_answer);
        } else {
            ASSERT_FALSE(answer);
            // The error carries the gateway's body as compact JSON with sorted keys: code comes
            // before msg although it was sent after it. An access key echoed by the gateway reads
            // [redacted].
            EXPECT_EQ(answer.error(), c.want_error);
        }
        auto response_log = testing::event_data(fixture.log_lines(), "skill.execute.response");
        EXPECT_EQ(response_log["status"], c.status);
        // Searches the whole log, since the reply that echoes the key could leak it through any
        // event.
        EXPECT_EQ(fixture.log_text().find(credential), std::string::npos);
    }
}

TEST(SkillExecution, BodiesAreDecodedByTheirCharset)
{
    FakeGateway gateway;
    // In GBK, D6 D0 and CE C4 are the two characters expected below. The decoded text is not JSON,
    // so it comes back wrapped.
    gateway.answer("POST", std::string(skill_path), 200, "\xD6\xD0\xCE\xC4", "text/plain; charset=GBK");
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("execute_skill", skill_request());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (nlohmann::json { { "error", "中文" } }));
}

TEST(SkillExecution, BodyPreviewCountsCharacters)
{
    FakeGateway gateway;
    std::string chinese;
    for (int index = 0; index < 5000; ++index)
        chinese += "文";
    gateway.answer("POST", std::string(skill_path), 200, nlohmann::json(chinese).dump());
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("execute_skill", skill_request());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, chinese);
    auto preview = testing::event_data(fixture.log_lines(), "skill.execute.response")["bodyPreview"].get<std::string>();
    // The preview holds 1200 characters of the body: the opening quote and 1199 Chinese ones of
    // three bytes each, 3597 bytes. A cut after 1200 bytes would end inside a character, as 1199
    // is not a multiple of 3.
    EXPECT_EQ(preview, "\"" + chinese.substr(0, 1199 * 3));
}

TEST(SkillExecution, CredentialFollowsNoRedirectToAnotherPort)
{
    // Regression: a 307 re-sent the body with the access key to the other server.
    FakeGateway gateway;
    FakeGateway elsewhere;
    gateway.on("POST", std::string(skill_path), [&](httplib::Request const&, httplib::Response& response) {
        response.set_redirect(elsewhere.origin() + std::string(skill_path), 307);
    });
    elsewhere.answer("POST", std::string(skill_path), 200, "{}");
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("execute_skill", skill_request());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
        "network_error:error sending request for url (" + gateway.project_base()
            + "/api/skills/execute): redirect to another origin refused");
    // The error text alone would not prove that the key stayed here; the other server must have
    // seen no request.
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(SkillExecution, TransportAndArgumentFailures)
{
    testing::RefusingPort refusing;
    GatewayFixture unreachable(testing::gateway_settings_text(refusing.origin()));
    auto answer = unreachable.invoke("execute_skill", skill_request());
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("network_error:")) << answer.error();
    // Without a reply there is no response event; command.failed takes its place.
    EXPECT_EQ(testing::events_of(unreachable.log_lines()), (std::vector<std::string> { "skill.execute.request", "command.failed" }));

    FakeGateway gateway;
    gateway.answer("POST", std::string(skill_path), 200, "{}");
    GatewayFixture fixture(gateway.settings_text());
    // A request may also be an array whose seven values are matched by position. The next call
    // passes six and is rejected for its length.
    auto as_array = fixture.invoke("execute_skill",
        { { "request", { nullptr, "k", "m", "s", { { "a", 1 } }, nullptr, nullptr } } });
    ASSERT_TRUE(as_array) << as_array.error();
    auto six = fixture.invoke("execute_skill", { { "request", { nullptr, "k", "m", "s", 1, nullptr } } });
    ASSERT_FALSE(six);
    EXPECT_EQ(six.error(),
        "invalid args `request` for command `execute_skill`: invalid length 6, expected struct SkillExecuteRequest "
        "with 7 elements");
    auto no_skill = fixture.invoke("execute_skill", { { "request", { { "accessKey", "k" }, { "machineId", "m" }, { "params", 1 } } } });
    ASSERT_FALSE(no_skill);
    EXPECT_TRUE(no_skill.error().ends_with("missing field `skillId`")) << no_skill.error();
    // The one request comes from the array form; the two calls with bad arguments never reach the
    // gateway. They log only command.failed, so arguments are read before the request event is
    // written.
    EXPECT_EQ(gateway.requests().size(), 1u);
    EXPECT_EQ(testing::events_of(fixture.log_lines()),
        (std::vector<std::string> { "skill.execute.request", "skill.execute.response", "command.failed", "command.failed" }));
}

TEST(SkillExecution, AnswersTheConfiguredBase)
{
    FakeGateway gateway;
    GatewayFixture fixture(gateway.settings_text(""));
    auto answer = fixture.invoke("get_gateway_base", nlohmann::json::object());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, gateway.project_base());
    // Asking for the base must not run a skill.
    EXPECT_TRUE(gateway.requests_to(std::string(skill_path)).empty());
}

}
