#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"

namespace tess {

// One request to the gateway as the event log tells it: "<event>.request"
// with `request_fields` before it is sent, "<event>.response" with the
// answer's status, its first `preview_chars` characters (the credential
// masked) and `response_fields` once it is read.
struct GatewayExchange {
    std::string_view event;
    nlohmann::json request_fields;
    nlohmann::json response_fields = nlohmann::json::object();
    std::size_t preview_chars;
};

struct GatewayAnswer {
    long status;
    bool is_success;
    // The body decoded by its charset to valid UTF-8.
    std::string text;
};

// Sends the request, reads the answer as text and logs both.
Result<GatewayAnswer> gateway_exchange(CommandContext const&, platform::HttpClient const&,
    platform::HttpRequest const&, std::string_view access_key, GatewayExchange const&);

// The answer's JSON. A failed status fails with the body; a body that is not
// JSON with "invalid <what> json: <reason>; body=<preview>". The credential
// never shows in either (see decisions.md: credential-stays-home).
Result<nlohmann::json> gateway_json(GatewayAnswer const&, std::string_view access_key, std::string_view what,
    std::size_t preview_chars);

}
