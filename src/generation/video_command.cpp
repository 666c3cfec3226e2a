/*
 * Creates a video through the gateway and waits for it. The request becomes a JSON body and a
 * prompt with option flags, and is posted to the videos endpoint. An answer that already holds a
 * URL is used at once; otherwise its task id is polled until a URL, a failure or the last attempt.
 * Both ways end in build_video_asset_result. The helpers keep local media paths out of the body
 * and leave options the user typed in the prompt alone.
 */
#include "generation/video_command.hpp"

#include <array>
#include <cmath>
#include <thread>

#include "base/credential_masking.hpp"
#include "base/desktop_tool_error.hpp"
#include "base/percent_encoding.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "generation/model_choice.hpp"
#include "generation/video_answers.hpp"
#include "library/gateway_address.hpp"
#include "library/gateway_client.hpp"
#include "library/gateway_exchange.hpp"
#include "library/video_localisation.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

constexpr std::array<FieldRule, 9> request_fields { {
    { "accessKey", FieldType::text },
    { "deviceId", FieldType::text },
    { "prompt", FieldType::text },
    { "aspectRatio", FieldType::text, Presence::optional },
    { "duration", FieldType::f64, Presence::optional },
    { "imageUrl", FieldType::path_or_url, Presence::optional },
    { "audioUrl", FieldType::path_or_url, Presence::optional },
    { "audioRole", FieldType::text, Presence::optional },
    { "modelOverrides", FieldType::text_map, Presence::optional },
} };
constexpr RecordShape request_shape { "GenerateVideoAssetRequest", request_fields };

// Limits for the answer excerpts in errors and log events; a finished task without a URL gets the
// longest one, as its body is all there is to go on.
constexpr std::size_t response_preview_chars = 1600;
constexpr std::size_t status_preview_chars = 1200;
constexpr std::size_t missing_url_preview_chars = 2000;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Several values go out under two names, and some again under "metadata". Optional fields that are
// absent or blank are left out and not sent as null.
nlohmann::json creation_body(Record const& request, std::string const& model, std::string const& prompt)
{
    nlohmann::json body = { { "generate_audio", true }, { "model", model }, { "prompt", prompt } };
    if (auto image = remote_media_url(request.optional_text("imageUrl"))) {
        body["image"] = *image;
        body["image_url"] = *image;
    }
    // Kept in a named variable because trim_white_space returns a view; trimming a temporary here
    // would leave the view dangling inside the block. The role text below is held for the same
    // reason.
    auto const aspect_text = request.optional_text("aspectRatio").value_or("");
    if (auto aspect = trim_white_space(aspect_text); !aspect.empty()) {
        body["ratio"] = std::string(aspect);
        body["aspect_ratio"] = std::string(aspect);
    }
    // Sent as the page gave it; rounding and the 1 to 60 range apply only to the option written
    // into the prompt.
    if (auto duration = request.optional_number("duration"))
        body["duration"] = *duration;
    if (auto audio = remote_media_url(request.optional_text("audioUrl")))
        body["audio_url"] = *audio;
    auto const role_text = request.optional_text("audioRole").value_or("");
    if (auto role = trim_white_space(role_text); !role.empty())
        body["audio_role"] = std::string(role);

    // Copies what the body holds by now, so this has to follow the assignments above. A field that
    // was left out there is missing here as well.
    auto metadata = nlohmann::json::object();
    for (auto key : { "ratio", "aspect_ratio", "audio_url", "audio_role" }) {
        if (body.contains(key))
            metadata[key] = body[key];
    }
    if (!metadata.empty())
        body["metadata"] = std::move(metadata);
    return body;
}

// Holds only references, so the objects behind them must outlive it; generate_video_asset keeps
// them as locals or parameters for the whole poll.
struct VideoCall {
    CommandContext const& context;
    platform::HttpClient const& client;
    std::string const& access_key;
    std::string const& model;


    // Asks for the task's status until it names a URL, fails or runs out of attempts.
    Result<std::string> poll_video_task(std::string const& base, std::string const& task_id) const
    {
        // The gateway's id is one path segment, whatever it holds.
        auto endpoint = base + "/videos/" + percent_encode_component(task_id);
        // Built once and sent again on each attempt. The model is named both in the query, where
        // it must be percent-encoded, and in a header.
        auto request = get_request(endpoint + "?model=" + percent_encode_component(model));
        add_bearer_credential(request, access_key);
        request.headers.emplace_back("X-Model", model);
        auto const& timing = context.video_poll;
        // The first question goes out without a wait, and the calling thread sleeps after each
        // unfinished answer. With zero attempts the task times out without being asked about.
        for (int attempt = 0; attempt < timing.attempts; ++attempt) {
            auto exchange = TRY(gateway_exchange(context, client, request, access_key,
                {
                    .event = "video.asset",
                    .request_fields = nullptr,
                    .response_fields = { { "attempt", attempt }, { "endpoint", endpoint } },
                    .preview_chars = status_preview_chars,
                    .response_line = "status_response",
                    .log_answers = LogAnswers::refused,
                }));
            auto const& text = exchange.text;
            auto answer = TRY(gateway_json(exchange, access_key, "video status", status_preview_chars));
            // Looked for before the status, so an answer with a URL succeeds whatever its status
            // word says.
            if (auto url = video_url_from_response(answer))
                return *url;
            auto status = video_status_from_response(answer);
            // The status arrives in lower case, so these comparisons need no other spellings. A
            // word in neither list, including "queued", means asking again.
            if (status == "error" || status == "failed" || status == "canceled" || status == "cancelled")
                return std::unexpected(
                    DesktopToolError::tool_failed(body_excerpt(text, access_key, status_preview_chars)));
            // The task is done but names no URL, and further polling would only use up the
            // attempts, so it ends here with a log event and an error.
            if (status == "success" || status == "succeeded" || status == "completed" || status == "finished") {
                auto excerpt = body_excerpt(text, access_key, missing_url_preview_chars);
                log_event(context, "video.asset.completed_missing_url",
                    { { "attempt", attempt }, { "bodyPreview", excerpt }, { "endpoint", endpoint } }, access_key);
                return std::unexpected(DesktopToolError::tool_failed("video task completed but no url: " + excerpt));
            }
            std::this_thread::sleep_for(timing.interval);
        }
        return std::unexpected(DesktopToolError::tool_timeout());
    }
};

Result<nlohmann::json> generate_video_asset(Record const& request, CommandContext const& context)
{
    auto env = context.env();
    auto base = std::string(without_trailing_slashes(project_base_url(gateway_api_base(env), gateway_app_id(env))));
    // The request's override comes first, then VIDEO_MODEL, then the built-in default.
    auto model = model_override(request.json("modelOverrides"), "video",
        env_value(env, "VIDEO_MODEL", default_video_model));
    auto client = make_gateway_client();

    auto aspect = request.optional_text("aspectRatio");
    auto prompt = append_video_options(trim_white_space(request.text("prompt")), request.optional_number("duration"),
        aspect ? std::optional<std::string_view>(*aspect) : std::nullopt);
    if (trim_white_space(prompt).empty())
        return std::unexpected(DesktopToolError::tool_failed("video prompt is empty"));
    // The body gets the prompt with its options already added, and the same text goes on to the
    // final result.
    auto body = creation_body(request, model, prompt);

    auto const access_key = request.text("accessKey");
    VideoCall call { context, client, access_key, model };
    auto endpoint = base + "/videos";
    auto post = json_post(endpoint, body);
    add_bearer_credential(post, access_key);
    auto exchange = TRY(gateway_exchange(context, client, post, access_key,
        {
            "video.asset",
            {
                { "aspectRatio", request.json("aspectRatio") },
                { "duration", request.json("duration") },
                { "endpoint", endpoint },
                { "hasAudio", body.contains("audio_url") },
                { "hasDeviceId", !trim_white_space(request.text("deviceId")).empty() },
                { "hasReference", body.contains("image_url") },
                { "model", model },
                { "promptChars", code_point_count(prompt) },
            },
            { { "endpoint", endpoint } },
            response_preview_chars,
        }));
    auto const& text = exchange.text;
    auto answer = TRY(gateway_json(exchange, access_key, "video", response_preview_chars));

    // No task id is passed here, as the creation answer already named the video.
    if (auto url = video_url_from_response(answer))
        return build_video_asset_result(context, client, *url, std::nullopt, prompt, access_key);
    // Without a URL the id is the only way to reach the video, so an answer with neither is an
    // error.
    auto task_id = video_task_id_from_response(answer);
    if (!task_id)
        return std::unexpected(DesktopToolError::tool_failed(
            "video response missing url/task id: " + body_excerpt(text, access_key, response_preview_chars)));
    auto url = TRY(call.poll_video_task(base, *task_id));
    return build_video_asset_result(context, client, url, task_id, prompt, access_key);
}

}

// Adds the options as flags at the end of the prompt: "A cat " with 7.6 and "16:9" becomes "A cat
// --duration 8 --ratio 16:9". A flag the user already typed, in upper or lower case, suppresses
// the added one. With nothing to add, the prompt comes back unchanged.
std::string append_video_options(std::string_view prompt, std::optional<double> duration,
    std::optional<std::string_view> aspect_ratio)
{
    auto lowered = ascii_lower(prompt);
    std::string options;
    // A zero, negative or NaN duration fails the comparison and adds no flag.
    if (duration && *duration > 0 && !contains(lowered, "--duration")) {
        // Clamping after rounding keeps short values from becoming zero: 0.2 rounds to 0 and is
        // raised to 1, while 90 is lowered to 60.
        auto seconds = std::clamp(std::round(*duration), 1.0, 60.0);
        options += "--duration " + std::to_string(static_cast<int>(seconds));
    }
    // "custom" is a choice on the page and not a ratio, so it yields no flag; neither does a blank
    // value.
    auto ratio = trim_white_space(aspect_ratio.value_or(""));
    if (!ratio.empty() && ratio != "custom" && !contains(lowered, "--ratio") && !contains(lowered, "--aspect_ratio")) {
        if (!options.empty())
            options += ' ';
        options += "--ratio " + std::string(ratio);
    }
    if (options.empty())
        return std::string(prompt);
    return std::string(trim_end_white_space(prompt)) + " " + options;
}

// Lets through only what the gateway can fetch or read inline. A local path gives nothing, so the
// matching body field is left out and the request still goes ahead.
std::optional<std::string> remote_media_url(std::optional<std::string> const& text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = trim_white_space(*text);
    if (is_web_url(trimmed) || trimmed.starts_with("data:"))
        return std::string(trimmed);
    return std::nullopt;
}

// Both the result and any error pass through redact_outgoing with the access key on the way to the
// page.
CommandReply generate_video_asset_command(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    return TRY(redact_outgoing(generate_video_asset(request, context), request.text("accessKey")));
}

}
