#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"
#include "shell/settings.hpp"

namespace tess {

// Where and how the commands reach the AI gateway: one settings map per call,
// one HTTP client per call, models chosen from the request or the settings.

inline constexpr std::string_view default_app_id = "tessellarium";
inline constexpr std::string_view default_text_model = "gpt-5.5";
inline constexpr std::string_view default_image_model = "gpt-image-2";
inline constexpr std::string_view default_video_model = "doubao-seedance-2-0-260128";
inline constexpr std::string_view default_vision_model = "doubao-1-5-thinking-vision-250428";

// The gateway's overall time-out for every request of a command call.
inline constexpr std::chrono::seconds gateway_timeout { 300 };

// The api base with its trailing slashes removed; the bare built-in origin
// gets "/v1/" and the application id.
std::string project_base_url(std::string_view api_base, std::string_view app_id);
// The api base up to its first "/v1/", trailing slashes removed first.
std::string root_relaydock_url(std::string_view api_base);
// The trimmed override of `kind` when there is a non-blank one, else `fallback`.
std::string model_override(nlohmann::json const& overrides, std::string_view kind, std::string_view fallback);

// RELAYDOCK_API_BASE with its default.
std::string gateway_api_base(EnvMap const&);
// RELAYDOCK_APP_ID with its default.
std::string gateway_app_id(EnvMap const&);

// The text with every trailing "/" removed.
std::string_view without_trailing_slashes(std::string_view);

platform::HttpClient make_gateway_client();
// Sends the credential as "Authorization: Bearer …"; the request then
// follows no redirect out of its origin.
void add_bearer_credential(platform::HttpRequest&, std::string const& access_key);

// The body decoded by its charset to valid UTF-8 before it is parsed or
// logged (see decisions.md: http-hardening).
std::string gateway_body_text(platform::HttpResponse const&);

// The credential never reaches the log or an error text, also where a
// gateway answer echoes it (see decisions.md: credential-stays-home). Every
// occurrence becomes "[redacted]".
std::string without_credential(std::string_view text, std::string_view access_key);

// The first `count` characters of the text, cut at a character boundary.
std::string preview(std::string_view text, std::size_t count);
// The preview with the credential masked first, so that a cut never leaves
// part of it; only the head of the text is copied.
std::string masked_preview(std::string_view text, std::string_view access_key, std::size_t count);

// Percent-encodes the text so that it stays one path segment or one query
// value: everything but unreserved characters is escaped.
std::string percent_encode_component(std::string_view);

// Appends an event; the command goes on when the log cannot be written.
void log_event(CommandContext const&, std::string_view event, nlohmann::json const& data);

// A plain GET of the URL.
platform::HttpRequest get_request(std::string url);

// A request body as JSON, with the content type the gateway expects.
platform::HttpRequest json_post(std::string url, nlohmann::json const& body);

}
