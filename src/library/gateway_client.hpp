#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http_client.hpp"

namespace tess {

// How the commands talk to the AI gateway: one HTTP client per call.

// The gateway's overall time-out for every request of a command call.
inline constexpr std::chrono::seconds gateway_timeout { 300 };

// The most a JSON answer may hold, counted after content decoding: a
// small compressed answer may inflate to gigabytes (see decisions.md:
// bounded-answers).
inline constexpr std::size_t max_json_answer_bytes = 8 << 20;

platform::HttpClient make_gateway_client(std::size_t max_answer_bytes = max_json_answer_bytes);
// Sends the credential as "Authorization: Bearer …"; the request then
// follows no redirect out of its origin.
void add_bearer_credential(platform::HttpRequest&, std::string const& access_key);

// The body decoded by its charset to valid UTF-8 before it is parsed or
// logged (see decisions.md: http-hardening).
std::string gateway_body_text(platform::HttpResponse const&);

// A plain GET of the URL.
platform::HttpRequest get_request(std::string url);

// A request body as JSON, with the content type the gateway expects.
platform::HttpRequest json_post(std::string url, nlohmann::json const& body);

}
