/*
 * Answers two studio commands that address a project on the gateway. One reads a request against a
 * fixed field table, posts it as JSON and gives back the parsed answer, or an error when the
 * gateway refuses the call. The other only reports the project base. Both derive that base from
 * the environment with the same calls, but an appId in the request can point the skill call at
 * another project.
 */
#include "studio/skill_execution.hpp"

#include <array>
#include <iostream>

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

// The fields not marked optional are read below without asking whether they are present, so making
// one optional also needs a check where it is used.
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

// A refused call's error shows the answer as compact JSON, at most the
// preview's length of it; prose is cut before it is wrapped, so that its
// error stays JSON.
std::string refused_answer_text(
    std::expected<nlohmann::json, std::string> const& parsed, std::string_view text, std::string_view access_key)
{
    // The cut falls on the finished JSON text here, so a long answer may end in the middle of a
    // value.
    if (parsed)
        return body_excerpt(dump_json(*parsed), access_key, body_preview_chars);
    return dump_json({ { "error", body_excerpt(text, access_key, body_preview_chars) } });
}

Result<nlohmann::json> execute_skill(Record const& request, CommandContext const& context)
{
    auto env = context.env();
    auto api_base = gateway_api_base(env);
    auto given_app_id = request.optional_text("appId");
    // The request's appId wins over the environment's, and the chosen id goes into both the
    // address and the body.
    auto app_id = given_app_id ? *given_app_id : gateway_app_id(env);
    auto project_base = project_base_url(api_base, app_id);
    auto const access_key = request.text("accessKey");
    auto model = request.optional_text("model");
    // A request without a model sends null, and one without fileIds sends an empty array, so the
    // body has the same seven keys either way.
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
    // A refusal by the gateway still arrives as an exchange, so it is told apart here, after
    // parsing, because its error text depends on whether the answer was JSON.
    if (!exchange.is_success)
        return std::unexpected(DesktopToolError::tool_failed(refused_answer_text(parsed, exchange.text, access_key)));
    // A successful call that answered prose stays a success: the whole text, uncut, is wrapped
    // under "error".
    if (!parsed)
        return nlohmann::json { { "error", std::move(exchange.text) } };
    return std::move(*parsed);
}

}

CommandReply execute_skill_command(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    // TRY stands outside redact_outgoing, so an error from execute_skill passes through it just as
    // an answer does.
    return TRY(redact_outgoing(execute_skill(request, context), request.text("accessKey")));
}

CommandReply get_gateway_base_command(CommandArgs const&, CommandContext const& context)
{
    auto env = context.env();
    return project_base_url(gateway_api_base(env), gateway_app_id(env));
}

}
