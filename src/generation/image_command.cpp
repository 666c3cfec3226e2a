/*
 * Turns a request record into a prompt and a JSON body, posts it to the gateway and stores the
 * image that comes back: straight from the stream, from base64 in the parsed answer, or by
 * downloading a URL. The reply holds the stored path and URL and the prompt as sent. The prompt is
 * built in order, canvas instruction first and reference instruction second, before it goes into
 * the body. The access key goes along to the exchange, the error excerpts, the log and the final
 * redaction.
 */
#include "generation/image_command.hpp"

#include <array>

#include "base/credential_masking.hpp"
#include "base/desktop_tool_error.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "generation/image_size.hpp"
#include "generation/model_choice.hpp"
#include "library/gateway_address.hpp"
#include "library/gateway_client.hpp"
#include "library/gateway_exchange.hpp"
#include "library/image_storage.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

constexpr std::array<FieldRule, 8> request_fields { {
    { "accessKey", FieldType::text },
    { "deviceId", FieldType::text },
    { "prompt", FieldType::text },
    { "aspectRatio", FieldType::text, Presence::optional },
    { "size", FieldType::text, Presence::optional },
    { "referenceImageUrl", FieldType::path_or_url, Presence::optional },
    { "referenceInstruction", FieldType::text, Presence::optional },
    { "modelOverrides", FieldType::text_map, Presence::optional },
} };
constexpr RecordShape request_shape { "GenerateImageAssetRequest", request_fields };

// Added to the prompt when a reference is used and the request brings no instruction of its own.
constexpr std::string_view default_reference_instruction
    = "[IMAGE REFERENCE] Use the attached image only as a visual reference. Preserve recognizable subject details "
      "when relevant, while following the current prompt, composition, and typography requirements.";

constexpr std::size_t prompt_preview_chars = 320;
constexpr std::size_t body_preview_chars = 1600;
// The answer may carry the largest image stored as base64, with room for the
// JSON around it; it is read into blocks and decoded as it stands.
constexpr std::size_t max_image_answer_bytes = (max_generated_image_bytes + 2) / 3 * 4 + (1 << 20);

// Where the image of the answer came from, stored.
struct StoredImage {
    LocalizedImageAsset asset;
    // Set only when the image was downloaded; an image that came as base64 has none.
    std::optional<std::string> source_url;
};

Result<StoredImage> store_image(platform::HttpClient const& client, CommandContext const& context,
    nlohmann::json const& answer)
{
    auto value = image_value_from_response(answer);
    if (!value)
        return std::unexpected(DesktopToolError::tool_failed("image response missing url/base64"));
    auto trimmed = trim_white_space(*value);
    // The same value may be a web URL or the image itself; whatever does not begin as a web URL is
    // handed to the base64 decoder.
    if (is_web_url(trimmed)) {
        auto url = std::string(trimmed);
        auto asset = TRY(download_image_to_local(client, context, url));
        return StoredImage { std::move(asset), std::move(url) };
    }
    auto [bytes, extension] = TRY(decode_base64_image(trimmed));
    auto asset = TRY(write_generated_image(context, bytes, extension, generated_image_prefix));
    return StoredImage { std::move(asset), std::nullopt };
}

// A plain base64 answer is stored as it is read, so a large image is never
// held as text, values and bytes at once; any other answer, and any failure
// before the image could be begun, is read the general way.
Result<StoredImage> store_answer(platform::HttpClient const& client, CommandContext const& context,
    StreamedGatewayAnswer&& exchange, std::string const& access_key)
{
    // The outer value tells whether this way applied at all: when it is empty, the general way
    // below takes over. An error inside it is final, and the message then quotes the exchange's
    // preview as the body.
    if (exchange.blocks) {
        if (auto streamed = store_base64_answer(context, *exchange.blocks)) {
            if (!*streamed)
                return std::unexpected(
                    DesktopToolError::tool_failed(streamed->error().text() + "; body=" + exchange.preview));
            return StoredImage { std::move(**streamed), std::nullopt };
        }
    }
    auto answer = TRY(take_answer(std::move(exchange), max_json_answer_bytes));
    auto parsed = TRY(gateway_json(answer, access_key, "image", body_preview_chars));
    auto stored = store_image(client, context, parsed);
    if (!stored)
        return std::unexpected(DesktopToolError::tool_failed(
            stored.error().text() + "; body=" + body_excerpt(answer.text, access_key, body_preview_chars)));
    return stored;
}

Result<nlohmann::json> generate_image_asset(Record const& request, CommandContext const& context)
{
    auto env = context.env();
    auto project_base = project_base_url(gateway_api_base(env), gateway_app_id(env));
    auto model = model_override(request.json("modelOverrides"), "image",
        env_value(env, "IMAGE_MODEL", default_image_model));
    bool send_size = should_send_image_size_param(env, model);
    bool send_reference = env_bool(env, "IMAGE_SEND_REFERENCE_PARAM", false);

    // aspectRatio wins over size whenever it is present, even when blank: with a blank aspectRatio
    // and size "1:1" the aspect becomes "custom", not "1:1".
    auto chosen_aspect = request.has("aspectRatio") ? request.optional_text("aspectRatio") : request.optional_text("size");
    std::string aspect = chosen_aspect && !trim_white_space(*chosen_aspect).empty() ? *chosen_aspect : "custom";

    auto prompt = append_canvas_instruction(trim_white_space(request.text("prompt")), aspect);
    nlohmann::json body = { { "model", model }, { "n", 1 } };
    // Both conditions must hold. A doubao model with "1:1" gets "2048x2048" by default, while
    // "custom" yields no size, and the body then goes without one whatever send_size says.
    if (auto size = image_size_for_model_aspect(model, aspect); size && send_size)
        body["size"] = *size;

    auto reference = std::string(trim_white_space(request.optional_text("referenceImageUrl").value_or("")));
    // Only a text that begins as a web URL counts as a reference; with anything else, an empty one
    // included, prompt and body stay as they are.
    bool has_reference = is_web_url(reference);
    if (has_reference) {
        auto instruction = request.optional_text("referenceInstruction");
        prompt += "\n\n" + (instruction ? *instruction : std::string(default_reference_instruction));
        if (send_reference)
            body["image_url"] = reference;
    }
    // Set last, since the body takes a copy and the reference text above would otherwise be
    // missing from it.
    body["prompt"] = prompt;

    auto endpoint = std::string(without_trailing_slashes(project_base)) + "/images/generations";
    auto client = make_gateway_client(max_image_answer_bytes);
    auto const& access_key = request.json("accessKey").get_ref<std::string const&>();
    auto post = json_post(endpoint, body);
    add_bearer_credential(post, access_key);
    // The size and reference flags are read from the body, so the record shows what was really
    // sent: send_size can be true while "custom" left no size. Of the device id only its presence
    // is given.
    auto exchange = TRY(gateway_exchange_streamed(context, client, post, access_key,
        {
            "image.asset",
            {
                { "endpoint", endpoint },
                { "model", model },
                { "canvasHint", poster_canvas_hint(aspect) },
                { "sendSizeParam", body.contains("size") },
                { "sendReferenceParam", body.contains("image_url") },
                { "hasReference", has_reference },
                { "hasDeviceId", !trim_white_space(request.text("deviceId")).empty() },
                { "promptChars", code_point_count(prompt) },
                { "promptPreview", preview(prompt, prompt_preview_chars) },
            },
            nlohmann::json::object(),
            body_preview_chars,
        }));
    auto stored = TRY(store_answer(client, context, std::move(exchange), access_key));

    // JSON null when there is no source, so the key is there in both the log and the reply.
    nlohmann::json source_url = stored.source_url ? nlohmann::json(*stored.source_url) : nlohmann::json();
    log_event(context, "image.asset.localized", { { "path", stored.asset.path }, { "sourceUrl", source_url } },
        access_key);
    return nlohmann::json {
        { "image_prompt", prompt },
        { "path", stored.asset.path },
        { "sourceUrl", source_url },
        { "url", stored.asset.url },
    };
}

}

CommandReply generate_image_asset_command(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    // Failures of the generation pass through the redaction as well, because the whole result is
    // handed to it before TRY unwraps it.
    return TRY(redact_outgoing(generate_image_asset(request, context), request.text("accessKey")));
}

}
