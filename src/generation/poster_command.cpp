/*
 * Turns one chat message into a poster with at most two gateway requests. The command reads the
 * request record, generate_poster gathers what both requests need in a PosterCall, and plan_poster
 * sends the conversation and reads a JSON plan out of the model's reply. If the plan has an image
 * prompt, draw_poster sends it to the image endpoint; otherwise the answer goes back with null
 * image fields. TRY leaves at the first error, so a failed plan starts no image request. No state
 * is held here between calls: earlier turns arrive in the request's history.
 */
#include "generation/poster_command.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/credential_masking.hpp"
#include "base/desktop_tool_error.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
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

// The code below looks these fields up by name, so a renamed field must change in both places. The
// history rule takes the address of history_shape, which is why that shape is declared first.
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
// Bounds the promptPreview field of the image event; the same event carries the full length as
// promptChars.
constexpr std::size_t prompt_preview_chars = 320;
// The poster's image reaches the page inside the answer, as a data URL when
// the gateway sends base64, so its answer is held several times over on the
// way; this holds an image of about 24 MiB.
constexpr std::size_t max_poster_answer_bytes = 32 << 20;

nlohmann::json chat_message(std::string_view role, std::string content)
{
    return { { "content", std::move(content) }, { "role", std::string(role) } };
}

// Builds the conversation in the order the model reads it: the system prompt, the earlier turns,
// then the new message.
nlohmann::json chat_messages(Record const& request, std::string_view aspect)
{
    auto messages = nlohmann::json::array({ chat_message("system", std::string(poster_system_prompt)) });
    auto history = request.records("history");
    // The limit counts positions, so an entry with another role is left out of the messages yet
    // still uses one of the 12 places.
    for (std::size_t index = 0; index < history.size() && index < max_history_entries; ++index) {
        auto const& entry = history[index];
        auto role = entry.text("role");
        if (role == "user") {
            messages.push_back(chat_message("user", entry.text("content")));
        } else if (role == "assistant") {
            // An earlier answer is put back into JSON with two of the keys the system prompt asks
            // for, so the model sees its own turns in the form it must reply in and can build on
            // the previous image prompt.
            nlohmann::json turn = {
                { "image_prompt", entry.optional_text("imagePrompt").value_or("") },
                { "message", entry.text("content") },
            };
            messages.push_back(chat_message("assistant", dump_json(turn)));
        }
    }
    // The size hint is joined to the new message and not stored in the history, so it speaks only
    // for the ratio chosen in this call.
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

// Starts from defaults and overwrites each field only when the plan holds a value of the right
// type, so a partial plan still gives a usable answer. A plan that is not an object keeps an empty
// image prompt, which makes generate_poster stop before drawing.
PosterPlan read_plan(nlohmann::json const& plan, std::string const& call_aspect)
{
    PosterPlan read { "", std::string(default_poster_message), call_aspect, nlohmann::json::object() };
    if (!plan.is_object())
        return read;
    if (auto found = plan.find("image_prompt"); found != plan.end() && found->is_string())
        read.image_prompt = trim_white_space(found->get_ref<std::string const&>());
    if (auto found = plan.find("message"); found != plan.end() && found->is_string())
        read.message = found->get<std::string>();
    // The plan's ratio replaces the one from the request: with "3:4" requested and "1:1" in the
    // plan, the image is drawn and answered as "1:1".
    if (auto found = plan.find("aspect_ratio"); found != plan.end() && found->is_string())
        read.aspect_ratio = found->get<std::string>();
    // Taken over whatever its JSON type, since it is only handed on to the page.
    if (auto found = plan.find("poster_meta"); found != plan.end())
        read.poster_meta = *found;
    return read;
}

// The image prompt is a separate argument because the answer without an image needs null there,
// while the plan itself holds an empty string.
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

// What one call shares between its two gateway requests.
struct PosterCall {
    // These three are references, so the context, the request and the environment must outlive the
    // call object; generate_poster keeps them alive across both requests.
    CommandContext const& context;
    Record const& request;
    EnvMap const& env;
    std::string access_key;
    std::string aspect;
    std::vector<std::string> references;
};

// Sends the conversation without streaming, takes the text out of the answer with json_text and
// looks for the plan in it with extract_json_object.
Result<PosterPlan> plan_poster(PosterCall const& call, std::string const& text_model)
{
    auto messages = chat_messages(call.request, call.aspect);
    auto client = make_gateway_client();
    // The chat endpoint hangs off the root address and takes the key in its body, whereas the
    // image endpoint hangs off the project address and takes it as a bearer credential.
    auto chat_url = std::string(without_trailing_slashes(root_relaydock_url(gateway_api_base(call.env)))) + "/chat";
    nlohmann::json chat_body = {
        { "accessKey", call.access_key },
        { "appId", gateway_app_id(call.env) },
        { "messages", messages },
        { "model", text_model },
        { "stream", false },
        { "userId", call.request.text("deviceId") },
    };
    auto chat_request = json_post(chat_url, chat_body);
    chat_request.carries_credential = true; // accessKey is in the body
    auto exchange = TRY(gateway_exchange(call.context, client, chat_request, call.access_key,
        {
            "poster.chat",
            {
                { "aspectRatio", call.aspect },
                { "endpoint", chat_url },
                { "hasReference", !call.references.empty() },
                { "messages", messages.size() },
                { "model", text_model },
            },
            nlohmann::json::object(),
            chat_preview_chars,
        }));
    auto chat_answer = TRY(gateway_json(exchange, call.access_key, "chat", chat_preview_chars));
    auto reply = json_text(chat_answer);
    auto plan_value = extract_json_object(reply);
    // Prose without any JSON ends the call as an error; the excerpt of the reply is built with the
    // access key at hand and a length limit.
    if (!plan_value)
        return std::unexpected(DesktopToolError::tool_failed("poster planning returned non-json content: "
            + body_excerpt(reply, call.access_key, chat_preview_chars)));
    return read_plan(*plan_value, call.aspect);
}

// Only an address the page may show as an image is answered.
bool is_image_address(std::string_view url)
{
    return is_web_url(url) || url.starts_with("data:image/");
}

// The reference the image body may carry: the first the gateway can fetch
// or read inline. An attachment's local path or asset URL never leaves the
// machine (see decisions.md: attachment-path).
std::optional<std::string> sendable_reference(std::vector<std::string> const& references)
{
    auto found = std::ranges::find_if(references, is_image_address);
    if (found == references.end())
        return std::nullopt;
    return *found;
}

// Draws the plan's image; answers its address.
Result<std::string> draw_poster(PosterCall const& call, PosterPlan const& plan)
{
    // The request's image override comes first, then IMAGE_MODEL, then the built-in default.
    auto image_model = model_override(call.request.json("modelOverrides"), "image",
        env_value(call.env, "IMAGE_MODEL", default_image_model));
    // With references the prompt gets a blank line before the canvas instruction is added.
    auto base_prompt = call.references.empty() ? plan.image_prompt : plan.image_prompt + "\n\n";
    auto prompt = append_canvas_instruction(base_prompt, plan.aspect_ratio);
    nlohmann::json image_body = { { "model", image_model }, { "n", 1 } };
    // The size is worked out before the reference instruction joins the prompt, so that fixed
    // English text, which speaks of layout and composition, plays no part in the choice.
    auto size_aspect
        = effective_image_size_aspect(image_model, plan.aspect_ratio, call.request.text("message"), prompt);
    auto size = image_size_for_model_aspect(image_model, size_aspect);
    // The size goes out only when one is known for this model and ratio and the settings allow the
    // parameter; otherwise the canvas instruction in the prompt alone describes the format.
    if (size && should_send_image_size_param(call.env, image_model))
        image_body["size"] = *size;
    if (!call.references.empty()) {
        prompt += "\n\n" + std::string(poster_reference_instruction);
        // The image_url field needs both a reference the gateway can read and the setting turned
        // on. If the list is a local path followed by a web URL, the web URL is the one sent.
        auto reference = sendable_reference(call.references);
        if (reference && env_bool(call.env, "IMAGE_SEND_REFERENCE_PARAM", false))
            image_body["image_url"] = *reference;
    }
    image_body["prompt"] = prompt;

    auto image_url = std::string(without_trailing_slashes(project_base_url(gateway_api_base(call.env),
                         gateway_app_id(call.env))))
        + "/images/generations";
    auto image_request = json_post(image_url, image_body);
    add_bearer_credential(image_request, call.access_key);
    // This client needs the larger answer limit because the image may come back as base64 inside
    // the JSON; the planning request gets by with the default one.
    auto client = make_gateway_client(max_poster_answer_bytes);
    auto exchange = TRY(gateway_exchange(call.context, client, image_request, call.access_key,
        {
            "poster.image",
            {
                { "canvasHint", poster_canvas_hint(plan.aspect_ratio) },
                { "endpoint", image_url },
                { "hasReference", !call.references.empty() },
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
    auto image_answer = TRY(gateway_json(exchange, call.access_key, "image", image_preview_chars));
    auto poster_url = image_url_from_response(image_answer);
    // An address of another kind, such as a bare path, is treated like a missing one, so the page
    // receives only web URLs and image data URLs.
    if (!poster_url || !is_image_address(*poster_url))
        return std::unexpected(DesktopToolError::tool_failed("image response missing url/base64: "
            + body_excerpt(exchange.text, call.access_key, image_preview_chars)));
    return std::move(*poster_url);
}

// Runs the plan and then, if asked for, the image, and answers both cases in the same shape.
Result<nlohmann::json> generate_poster(Record const& request, CommandContext const& context)
{
    auto env = context.env();
    auto aspect = request.optional_text("aspectRatio").value_or("3:4");
    // env is a local that the call refers to, so it has to be declared before the call and live
    // until the function returns.
    PosterCall call { context, request, env, request.text("accessKey"), aspect, request.text_list("images") };
    auto given_session = request.optional_text("sessionId");
    // A new id is made from the clock only when the field is absent; a given id is returned
    // unchanged, which lets the page keep its turns together.
    auto session_id = given_session ? *given_session : now_id(context.clock.now());

    auto text_model
        = model_override(request.json("modelOverrides"), "text", env_value(env, "TEXT_MODEL", default_text_model));
    auto plan = TRY(plan_poster(call, text_model));
    // The system prompt tells the model to leave image_prompt empty when the user is only
    // chatting. The message is then the whole answer, and no image request is made.
    if (plan.image_prompt.empty())
        return poster_answer(plan, nullptr, nullptr, session_id);
    auto poster_url = TRY(draw_poster(call, plan));
    return poster_answer(plan, plan.image_prompt, std::move(poster_url), session_id);
}

}

// The whole result, answer or error, passes through redact_outgoing with the access key before it
// leaves, so new return paths belong inside generate_poster.
CommandReply generate_poster_command(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    return TRY(redact_outgoing(generate_poster(request, context), request.text("accessKey")));
}

}
