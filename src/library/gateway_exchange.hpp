#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "library/answer_body.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"

namespace tess {

// Which answers the event log shows.
enum class LogAnswers {
    every,
    // Only those with a failed status: a poll that is answered says nothing new.
    refused,
};

// One request to the gateway as the event log tells it: "<event>.request"
// with `request_fields` before it is sent (no line when they are null),
// "<event>.<response_line>" with the answer's status, its first
// `preview_chars` characters and `response_fields` once it is read. Every
// line is redacted (see redact_secrets), and an error text carries at most
// `preview_chars` characters of a body.
struct GatewayExchange {
    std::string_view event;
    nlohmann::json request_fields;
    nlohmann::json response_fields = nlohmann::json::object();
    std::size_t preview_chars;
    std::string_view response_line = "response";
    LogAnswers log_answers = LogAnswers::every;
};

struct GatewayAnswer {
    long status;
    bool is_success;
    // The body decoded by its charset to valid UTF-8.
    std::string text;
};

// Sends the request, reads the answer as text and logs both. The answer is
// read under the client's body limit, counted after content decoding.
Result<GatewayAnswer> gateway_exchange(CommandContext const&, platform::HttpClient const&,
    platform::HttpRequest const&, std::string_view access_key, GatewayExchange const&);

// An answer whose body is kept in blocks as it arrived, for an answer that
// may be too large to hold as text and as values at once.
struct StreamedGatewayAnswer {
    // Its text stays empty while the body is in `blocks`.
    GatewayAnswer answer;
    // Kept only for a successful answer whose bytes are its text as they
    // stand: UTF-8 by its charset, without a byte-order mark to drop.
    std::optional<AnswerBody> blocks;
    // What the log showed of the body.
    std::string preview;
};

// Like gateway_exchange, but the body is read into blocks, and when they are
// kept the preview is taken from their head alone.
Result<StreamedGatewayAnswer> gateway_exchange_streamed(CommandContext const&, platform::HttpClient const&,
    platform::HttpRequest const&, std::string_view access_key, GatewayExchange const&);

// The answer as gateway_exchange gives it; the blocks are given up. Blocks
// past `max_text_bytes` fail as an answer too large to read as text.
Result<GatewayAnswer> take_answer(StreamedGatewayAnswer&&, std::size_t max_text_bytes);

// The first `preview_chars` characters of a body for an error text, the
// credential masked.
std::string body_excerpt(std::string_view text, std::string_view access_key, std::size_t preview_chars);

// What a gateway command hands back: an answer with the credential masked in
// every text, or an error redacted like a log line.
Result<nlohmann::json> redact_outgoing(Result<nlohmann::json>&&, std::string_view access_key);

// The answer's text; a failed status fails with the body's preview.
Result<std::string> gateway_text(GatewayAnswer&&, std::string_view access_key, std::size_t preview_chars);

// The answer's JSON. A failed status fails with the body's preview; a body
// that is not JSON with "invalid <what> json: <reason>; body=<preview>". The
// credential never shows in either (see decisions.md: credential-stays-home).
Result<nlohmann::json> gateway_json(GatewayAnswer const&, std::string_view access_key, std::string_view what,
    std::size_t preview_chars);

}
