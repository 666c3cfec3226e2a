#include "generation/poster_command.hpp"

#include <array>

#include "base/credential_masking.hpp"
#include "base/desktop_tool_error.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "generation/image_size.hpp"
#include "generation/model_choice.hpp"
#include "generation/poster_reply.hpp"
#include "generation/poster_texts.hpp"
#include "library/gateway_address.hpp"
#include "library/gateway_client.hpp"
#include "library/gateway_exchange.hpp"
#include "shell/command_context.hpp"

namespace tess {

namespace {

constexpr std::array<FieldRule, 3> history_fields { {
    { "role", FieldType::text },
    { "content", FieldType::text },
    { "imagePrompt", FieldType::text, Presence::optional },
} };
constexpr RecordShape history_shape { "PosterHistoryMessage", history_fields };

constexpr std::array<FieldRule, 8> request_fields { {
    { "sessionId", FieldType::text, Presence::optional },
    { "accessKey", FieldType::text },
    { "deviceId", FieldType::text },
    { "message", FieldType::text },
    { "images", FieldType::text_list, Presence::optional },
    { "aspectRatio", FieldType::text, Presence::optional },
    { "modelOverrides", FieldType::text_map, Presence::optional },
    { "history", FieldType::record_list, Presence::optional, &history_shape },
} };
constexpr RecordShape request_shape { "GeneratePosterRequest", request_fields };

// Only the oldest turns are sent, as many as this.
constexpr std::size_t max_history_entries = 12;
constexpr std::size_t chat_preview_chars = 1200;
constexpr std::size_t image_preview_chars = 1600;
constexpr std::size_t prompt_preview_chars = 320;

nlohmann::json chat_message(std::string_view role, std::string content)
{
    return { { "content", std::move(content) }, { "role", std::string(role) } };
}

nlohmann::json chat_messages(Record const& request, std::string_view aspect)
{
    auto messages = nlohmann::json::array({ chat_message("system", std::string(poster_system_prompt)) });
    auto history = request.records("history");
    for (std::size_t index = 0; index < history.size() && index < max_history_entries; ++index) {
        auto const& entry = history[index];
        auto role = entry.text("role");
        if (role == "user") {
            messages.push_back(chat_message("user", entry.text("content")));
        } else if (role == "assistant") {
            nlohmann::json turn = {
                { "image_prompt", entry.optional_text("imagePrompt").value_or("") },
                { "message", entry.text("content") },
            };
            messages.push_back(chat_message("assistant", dump_json(turn)));
        }
    }
    messages.push_back(chat_message("user",
        std::string(trim_white_space(request.text("message"))) + poster_size_hint(aspect)));
    return messages;
}

struct PosterPlan {
    std::string image_prompt;
    std::string message;
    std::string aspect_ratio;
    nlohmann::json poster_meta;
};

PosterPlan read_plan(nlohmann::json const& plan, std::string const& call_aspect)
{
    PosterPlan read { "", std::string(default_poster_message), call_aspect, nlohmann::json::object() };
    if (!plan.is_object())
        return read;
    if (auto found = plan.find("image_prompt"); found != plan.end() && found->is_string())
        read.image_prompt = trim_white_space(found->get_ref<std::string const&>());
    if (auto found = plan.find("message"); found != plan.end() && found->is_string())
        read.message = found->get<std::string>();
    if (auto found = plan.find("aspect_ratio"); found != plan.end() && found->is_string())
        read.aspect_ratio = found->get<std::string>();
    if (auto found = plan.find("poster_meta"); found != plan.end())
        read.poster_meta = *found;
    return read;
}

nlohmann::json poster_answer(PosterPlan const& plan, nlohmann::json image_prompt, nlohmann::json image_url,
    std::string const& session_id)
{
    return {
        { "aspect_ratio", plan.aspect_ratio },
        { "image_prompt", std::move(image_prompt) },
        { "image_url", std::move(image_url) },
        { "message", plan.message },
        { "poster_meta", plan.poster_meta },
        { "session_id", session_id },
    };
}

Result<nlohmann::json> generate_poster(Record const& request, CommandContext const& context)
{
    auto env = context.env();
    auto app_id = gateway_app_id(env);
    auto api_base = gateway_api_base(env);
    auto project_base = project_base_url(api_base, app_id);
    auto origin = root_relaydock_url(api_base);
    auto const& overrides = request.json("modelOverrides");
    auto text_model = model_override(overrides, "text", env_value(env, "TEXT_MODEL", default_text_model));
    auto image_model = model_override(overrides, "image", env_value(env, "IMAGE_MODEL", default_image_model));
    bool send_size = should_send_image_size_param(env, image_model);
    bool send_reference = env_bool(env, "IMAGE_SEND_REFERENCE_PARAM", false);

    auto aspect = request.optional_text("aspectRatio").value_or("3:4");
    auto given_session = request.optional_text("sessionId");
    auto session_id = given_session ? *given_session : now_id(context.clock.now());
    auto references = request.text_list("images");
    auto const access_key = request.text("accessKey");
    auto failure = [&](std::string detail) {
        return std::unexpected(DesktopToolError::tool_failed(without_credential(detail, access_key)));
    };

    auto messages = chat_messages(request, aspect);
    auto client = make_gateway_client();
    auto chat_url = std::string(without_trailing_slashes(origin)) + "/chat";
    nlohmann::json chat_body = {
        { "accessKey", access_key },
        { "appId", app_id },
        { "messages", messages },
        { "model", text_model },
        { "stream", false },
        { "userId", request.text("deviceId") },
    };
    auto chat_request = json_post(chat_url, chat_body);
    chat_request.carries_credential = true; // accessKey is in the body
    auto chat_exchange = TRY(gateway_exchange(context, client, chat_request, access_key,
        {
            "poster.chat",
            {
                { "aspectRatio", aspect },
                { "endpoint", chat_url },
                { "hasReference", !references.empty() },
                { "messages", messages.size() },
                { "model", text_model },
            },
            nlohmann::json::object(),
            chat_preview_chars,
        }));
    auto chat_answer = TRY(gateway_json(chat_exchange, access_key, "chat", chat_preview_chars));
    auto reply = json_text(chat_answer);
    auto plan_value = extract_json_object(reply);
    if (!plan_value)
        return failure("poster planning returned non-json content: " + reply);
    auto plan = read_plan(*plan_value, aspect);
    if (plan.image_prompt.empty())
        return poster_answer(plan, nullptr, nullptr, session_id);

    auto base_prompt = references.empty() ? plan.image_prompt : plan.image_prompt + "\n\n";
    auto prompt = append_canvas_instruction(base_prompt, plan.aspect_ratio);
    auto image_url = std::string(without_trailing_slashes(project_base)) + "/images/generations";
    nlohmann::json image_body = { { "model", image_model }, { "n", 1 } };
    auto size_aspect = effective_image_size_aspect(image_model, plan.aspect_ratio, request.text("message"), prompt);
    auto size = image_size_for_model_aspect(image_model, size_aspect);
    if (size && send_size)
        image_body["size"] = *size;
    if (!references.empty()) {
        prompt += "\n\n" + std::string(poster_reference_instruction);
        if (send_reference)
            image_body["image_url"] = references.front();
    }
    image_body["prompt"] = prompt;

    auto image_request = json_post(image_url, image_body);
    add_bearer_credential(image_request, access_key);
    auto image_exchange = TRY(gateway_exchange(context, client, image_request, access_key,
        {
            "poster.image",
            {
                { "canvasHint", poster_canvas_hint(plan.aspect_ratio) },
                { "endpoint", image_url },
                { "hasReference", !references.empty() },
                { "model", image_model },
                { "promptChars", code_point_count(prompt) },
                { "promptPreview", preview(prompt, prompt_preview_chars) },
                { "sendReferenceParam", image_body.contains("image_url") },
                { "sendSizeParam", image_body.contains("size") },
                { "sizeAspect", size_aspect ? nlohmann::json(*size_aspect) : nlohmann::json() },
            },
            nlohmann::json::object(),
            image_preview_chars,
        }));
    auto image_answer = TRY(gateway_json(image_exchange, access_key, "image", image_preview_chars));
    auto poster_url = image_url_from_response(image_answer);
    if (!poster_url)
        return failure("image response missing url/base64: " + masked_preview(image_exchange.text, access_key, image_preview_chars));
    return poster_answer(plan, plan.image_prompt, *poster_url, session_id);
}

}

CommandReply generate_poster_command(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    return TRY(generate_poster(request, context));
}

}
