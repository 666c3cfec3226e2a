#include "studio/skill_execution.hpp"

#include <array>
#include <iostream>

#include "base/credential_masking.hpp"
#include "base/desktop_tool_error.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "library/gateway_address.hpp"
#include "library/gateway_client.hpp"
#include "library/gateway_exchange.hpp"
#include "shell/command_context.hpp"

namespace tess {

namespace {

constexpr std::array<FieldRule, 7> request_fields { {
    { "appId", FieldType::text, Presence::optional },
    { "accessKey", FieldType::text },
    { "machineId", FieldType::text },
    { "skillId", FieldType::text },
    { "params", FieldType::json },
    { "fileIds", FieldType::text_list, Presence::optional },
    { "model", FieldType::text, Presence::optional },
} };
constexpr RecordShape request_shape { "SkillExecuteRequest", request_fields };

constexpr std::size_t body_preview_chars = 1200;

Result<nlohmann::json> execute_skill(Record const& request, CommandContext const& context)
{
    auto env = context.env();
    auto api_base = gateway_api_base(env);
    auto given_app_id = request.optional_text("appId");
    auto app_id = given_app_id ? *given_app_id : gateway_app_id(env);
    auto project_base = project_base_url(api_base, app_id);
    auto const access_key = request.text("accessKey");
    auto model = request.optional_text("model");
    nlohmann::json model_value = model ? nlohmann::json(*model) : nlohmann::json();
    nlohmann::json body = {
        { "accessKey", access_key },
        { "appId", app_id },
        { "fileIds", request.has("fileIds") ? request.json("fileIds") : nlohmann::json::array() },
        { "machineId", request.text("machineId") },
        { "model", model_value },
        { "params", request.json("params") },
        { "skillId", request.text("skillId") },
    };

    auto client = make_gateway_client();
    auto endpoint = project_base + "/api/skills/execute";
    // A diagnostic: standard output carries answers only (tess-invoke prints the answer alone).
    std::cerr << "[Desktop] execute_skill endpoint=" << endpoint << std::endl;
    auto post = json_post(endpoint, body);
    post.carries_credential = true; // accessKey is in the body
    auto exchange = TRY(gateway_exchange(context, client, post, access_key,
        {
            "skill.execute",
            { { "endpoint", endpoint }, { "model", model_value }, { "skillId", request.text("skillId") } },
            { { "endpoint", endpoint }, { "skillId", request.text("skillId") } },
            body_preview_chars,
        }));
    auto parsed = parse_json_text(exchange.text);
    auto answer = parsed ? std::move(*parsed) : nlohmann::json { { "error", exchange.text } };
    if (!exchange.is_success)
        return std::unexpected(DesktopToolError::tool_failed(without_credential(dump_json(answer), access_key)));
    return answer;
}

}

CommandReply execute_skill_command(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    return TRY(execute_skill(request, context));
}

CommandReply get_gateway_base_command(CommandArgs const&, CommandContext const& context)
{
    auto env = context.env();
    return project_base_url(gateway_api_base(env), gateway_app_id(env));
}

}
