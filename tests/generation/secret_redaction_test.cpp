/*
 * Runs the generation and upload commands against a fake gateway that echoes the access key and
 * signed addresses, then searches the answers, errors and log for them. A case registers its
 * routes, builds a request carrying the key, and the fixture invokes the command with it. The
 * gateway has to exist before the fixture, which is built from its settings text. Two rules are
 * kept apart: the key is masked everywhere, while a signature is removed from the log but stays in
 * an answer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/text.hpp"
#include "fake_gateway.hpp"
#include "gateway_fixture.hpp"

namespace tess {

namespace {

using testing::FakeGateway;
using testing::GatewayFixture;

// Sent as the access key and echoed by the routes, so finding it in an output means an echo came
// through unmasked.
constexpr std::string_view credential = "AK-echoed-credential";
constexpr std::string_view signature = "sig-value-0123";
std::string const base = "/v1/tessellarium";

// A signed address that also names the credential, as an echoing gateway writes it.
std::string signed_url(std::string const& address)
{
    // The question mark is added unconditionally, so the address passed in must not have a query
    // of its own.
    return address + "?X-Amz-Signature=" + std::string(signature) + "&by=" + std::string(credential);
}

// Takes the fields by value, so adding the key and device does not change the caller's object.
nlohmann::json request_with(nlohmann::json fields)
{
    fields["accessKey"] = credential;
    fields["deviceId"] = "device-1";
    return { { "request", fields } };
}

void serve_bytes(FakeGateway& gateway, std::string const& path, std::string bytes)
{
    // The bytes are captured by copy because the handler runs when a request arrives, after this
    // function has returned.
    gateway.on("GET", path, [bytes](httplib::Request const&, httplib::Response& response) {
        response.set_content(bytes, "application/octet-stream");
    });
}

struct Case {
    std::string name;
    std::string command;
    // Registers the routes and returns the payload to invoke. The fixture is passed in for cases
    // that must first place a file in its data directory.
    std::function<nlohmann::json(FakeGateway&, GatewayFixture const&)> prepare;
    std::string want_error; // empty when the call succeeds
};

}

TEST(SecretRedaction, EchoedKeysAndSignaturesStayOutOfLogsAnswersAndErrors)
{
    // Regression: signed queries reached the event log, and an echoed key reached the log, errors and answers.
    Case const cases[] = {
        { "skill", "execute_skill",
            [](FakeGateway& gateway, GatewayFixture const&) {
                // The key comes back twice, once as a plain field and once inside the query of an
                // address, so both places must be masked.
                gateway.answer("POST", base + "/api/skills/execute", 200,
                    nlohmann::json { { "echo", credential }, { "link", signed_url("https://cdn.example/a.png") } }.dump());
                return request_with({ { "machineId", "m" }, { "skillId", "s" }, { "params", nlohmann::json::object() } });
            },
            "" },
        { "poster", "generate_poster",
            [](FakeGateway& gateway, GatewayFixture const&) {
                // The plan is dumped to text and sent as the message content, so the key sits in
                // JSON nested inside JSON.
                auto plan = nlohmann::json { { "image_prompt", "a cat " + std::string(credential) }, { "message", "hi" } };
                gateway.answer("POST", "/chat", 200,
                    nlohmann::json { { "choices", { { { "message", { { "content", plan.dump() } } } } } } }.dump());
                gateway.answer("POST", base + "/images/generations", 200,
                    nlohmann::json { { "data", { { { "url", signed_url("https://cdn.example/p.png") } } } } }.dump());
                return request_with({ { "message", "a cat" } });
            },
            "" },
        { "image", "generate_image_asset",
            [](FakeGateway& gateway, GatewayFixture const&) {
                // The P is not a hex digit, so the escape ends after 89 and the rest is plain
                // text. The signed address below points back at this gateway, which keeps the
                // download local; the route is matched by path without the query.
                serve_bytes(gateway, "/files/i.png", "\x89PNG-bytes");
                gateway.answer("POST", base + "/images/generations", 200,
                    nlohmann::json { { "data", { { { "url", signed_url(gateway.origin() + "/files/i.png") } } } } }.dump());
                return request_with({ { "prompt", "a fox" } });
            },
            "" },
        { "video", "generate_video_asset",
            [](FakeGateway& gateway, GatewayFixture const&) {
                // The first answer already names the clip, so this case needs no task id and no
                // status route.
                serve_bytes(gateway, "/clips/v.mp4", "clip-bytes");
                gateway.answer("POST", base + "/videos", 200,
                    nlohmann::json { { "video_url", signed_url(gateway.origin() + "/clips/v.mp4") } }.dump());
                return request_with({ { "prompt", "a wave" } });
            },
            "" },
        { "upload", "upload_asset_to_r2",
            [](FakeGateway& gateway, GatewayFixture const& fixture) {
                // An upload takes three calls: presign names the target, PUT sends the bytes
                // there, and complete closes it. The key is echoed in the file id and in both
                // addresses.
                gateway.answer("POST", base + "/api/uploads/presign", 200,
                    nlohmann::json { { "uploadUrl", signed_url(gateway.origin() + "/bucket/o.png") },
                        { "fileId", "file-" + std::string(credential) },
                        { "publicUrl", signed_url("https://cdn.example/o.png") } }
                        .dump());
                gateway.answer("PUT", "/bucket/o.png", 200, "");
                gateway.answer("POST", base + "/api/uploads/complete", 200, "{}");
                auto path = fixture.data_dir() / "uploads" / "o.png";
                std::filesystem::create_directories(path.parent_path());
                // The temporary stream closes at the end of the statement, so the bytes are on
                // disk before the command reads them.
                std::ofstream(path, std::ios::binary) << "\x89PNG-bytes";
                return request_with({ { "path", path.string() } });
            },
            "" },
        { "refused upload", "upload_asset_to_r2",
            [](FakeGateway& gateway, GatewayFixture const& fixture) {
                gateway.answer("POST", base + "/api/uploads/presign", 200,
                    nlohmann::json { { "uploadUrl", signed_url(gateway.origin() + "/bucket/o.png") }, { "fileId", "f" } }
                        .dump());
                // The storage step refuses and repeats the key in plain text. The expected error
                // keeps the status and the rest of the body, with only the key replaced. No
                // complete route is registered, as the upload ends here.
                gateway.answer("PUT", "/bucket/o.png", 403, "denied for " + std::string(credential), "text/plain");
                auto path = fixture.data_dir() / "uploads" / "o.png";
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << "\x89PNG-bytes";
                return request_with({ { "path", path.string() } });
            },
            "tool_failed:r2 upload failed: status=403; body=denied for [redacted]" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gateway and fixture for each case keep one case's log out of the next. The gateway
        // is declared first, so it is destroyed after the fixture that talks to it.
        FakeGateway gateway;
        GatewayFixture fixture(gateway.settings_text());
        auto request = c.prepare(gateway, fixture);
        auto answer = fixture.invoke(c.command, request);
        if (c.want_error.empty()) {
            // A fatal failure here leaves the whole test, so later rows are not run.
            ASSERT_TRUE(answer) << answer.error();
            // Searching the dumped text finds the key at any depth, whatever field holds it.
            EXPECT_EQ(dump_json(*answer).find(credential), std::string::npos) << dump_json(*answer);
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.want_error);
        }
        auto log = fixture.log_text();
        EXPECT_EQ(log.find(credential), std::string::npos) << log;
        // The signature is looked for in the log only, because a signed address in an answer must
        // still work.
        EXPECT_EQ(log.find(signature), std::string::npos) << log;
    }
}

TEST(SecretRedaction, AnswersKeepTheirAddressesUsable)
{
    // The page loads what an answer names, so only the credential is masked there.
    FakeGateway gateway;
    gateway.answer("POST", base + "/api/skills/execute", 200,
        nlohmann::json { { "link", signed_url("https://cdn.example/a.png") } }.dump());
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("execute_skill",
        request_with({ { "machineId", "m" }, { "skillId", "s" }, { "params", nlohmann::json::object() } }));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["link"], "https://cdn.example/a.png?X-Amz-Signature=sig-value-0123&by=[redacted]");
    // The log is stricter than the answer: everything after the question mark is replaced, which
    // removes the signature and the key together.
    auto response_log = testing::event_data(fixture.log_lines(), "skill.execute.response");
    EXPECT_EQ(response_log["bodyPreview"], R"({"link":"https://cdn.example/a.png?<redacted>"})");
}

TEST(SecretRedaction, EscapedEchoesOfTheCredentialStayOutOfErrorsAndLogs)
{
    // Regression: a gateway that echoed the credential as JSON text escapes it put it into errors and command.failed.
    std::string const key = "sk-LIVE/abc+123==";
    struct Spelling {
        std::string name, text, tell; // the tell stays in the text however the log escapes it again
    };
    // Raw literals send the backslashes to the gateway unchanged. Each tell avoids backslashes: if
    // the log doubles them, "u0061" is still found in the result.
    Spelling const spellings[] = {
        { "slash escaped", R"(sk-LIVE\/abc+123==)", "abc+123" },
        { "every character escaped",
            R"(\u0073\u006b\u002d\u004c\u0049\u0056\u0045\u002f\u0061\u0062\u0063\u002b\u0031\u0032\u0033\u003d\u003d)",
            "u0061" },
    };
    struct Call {
        std::string name, path;
        nlohmann::json request;
    };
    Call const commands[] = {
        { "generate_image_asset", base + "/images/generations", { { "prompt", "a fox" } } },
        { "generate_video_asset", base + "/videos", { { "prompt", "a wave" } } },
    };
    // Two commands with two spellings give four runs, each with its own gateway and log.
    for (auto const& command : commands) {
        for (auto const& spelling : spellings) {
            SCOPED_TRACE(command.name + ", " + spelling.name);
            FakeGateway gateway;
            // The leading word keeps the body from being JSON as a whole, so it is reported as
            // plain text with the escaped key inside.
            gateway.answer("POST", command.path, 401, R"(refused: {"key":")" + spelling.text + R"("})");
            GatewayFixture fixture(gateway.settings_text());
            auto request = command.request;
            request["accessKey"] = key;
            request["deviceId"] = "device-1";
            auto answer = fixture.invoke(command.name, { { "request", request } });
            ASSERT_FALSE(answer);
            // The whole escaped spelling gives way to one marker, and the quotes and braces around
            // it stay.
            EXPECT_EQ(answer.error(), R"(tool_failed:refused: {"key":"[redacted]"})");
            auto failed = testing::event_data(fixture.log_lines(), "command.failed");
            // The event holds the same detail without the "tool_failed:" prefix that the caller
            // sees.
            EXPECT_EQ(failed["detail"], R"(refused: {"key":"[redacted]"})");
            auto log = fixture.log_text();
            EXPECT_EQ(log.find(spelling.tell), std::string::npos) << log;
        }
    }
}

}
