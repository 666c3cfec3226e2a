/*
 * Carries out one gateway call: logs the request, sends it, logs the answer and hands it back for
 * reading as text or JSON. The plain exchange returns the decoded text; the streamed one may keep
 * the body in blocks, which take_answer later joins. A refused answer is still a result here and
 * becomes an error only in gateway_text or gateway_json. When sending itself fails, the call
 * returns before any response line is logged.
 */
#include "library/gateway_exchange.hpp"

#include "base/body_text.hpp"
#include "base/credential_masking.hpp"
#include "base/json_text.hpp"
#include "base/log_redaction.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "library/gateway_client.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

void log_request(CommandContext const& context, GatewayExchange const& exchange, std::string_view access_key)
{
    // Null request fields mean that the exchange logs no request line.
    if (!exchange.request_fields.is_null())
        log_event(context, std::string(exchange.event) + ".request", exchange.request_fields, access_key);
}

void log_response(CommandContext const& context, GatewayExchange const& exchange, GatewayAnswer const& answer,
    std::string preview, std::string_view access_key)
{
    if (exchange.log_answers == LogAnswers::refused && answer.is_success)
        return;
    // This is a copy, so the exchange stays unchanged. The preview and status are set last and
    // replace fields of the same names.
    auto fields = exchange.response_fields;
    fields["bodyPreview"] = std::move(preview);
    fields["status"] = answer.status;
    log_event(context, std::string(exchange.event) + "." + std::string(exchange.response_line), fields, access_key);
}

std::unexpected<DesktopToolError> refusal(
    GatewayAnswer const& answer, std::string_view access_key, std::size_t preview_chars)
{
    // The error message is the masked excerpt alone; the status isn't part of it.
    return std::unexpected(DesktopToolError::tool_failed(body_excerpt(answer.text, access_key, preview_chars)));
}

bool is_utf8_label(std::string_view charset)
{
    // An absent charset counts as UTF-8. The comparison is exact, so any other spelling sends the
    // answer through full decoding.
    return charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8";
}

}

Result<GatewayAnswer> gateway_exchange(CommandContext const& context, platform::HttpClient const& client,
    platform::HttpRequest const& request, std::string_view access_key, GatewayExchange const& exchange)
{
    log_request(context, exchange, access_key);
    auto response = TRY(client.send(request));
    GatewayAnswer answer { response.status, response.is_success(), gateway_body_text(response) };
    // Secrets are redacted in the whole text before it is cut, so the cut can't leave part of a
    // key that redaction would no longer recognise.
    log_response(context, exchange, answer, preview(redact_secrets(answer.text, access_key), exchange.preview_chars),
        access_key);
    return answer;
}

Result<StreamedGatewayAnswer> gateway_exchange_streamed(CommandContext const& context,
    platform::HttpClient const& client, platform::HttpRequest const& request, std::string_view access_key,
    GatewayExchange const& exchange)
{
    log_request(context, exchange, access_key);
    AnswerBody body;
    auto const max_bytes = client.options().max_body_bytes;
    bool too_large = false;
    auto response = TRY(client.send_streaming(request, [&](std::string_view piece) {
        // A limit of 0 means none. With a limit of 10 and 8 bytes held, a piece of 3 is not
        // appended and the callback returns false; the flag later tells this body from a complete
        // one.
        too_large = max_bytes != 0 && body.size() + piece.size() > max_bytes;
        if (!too_large)
            body.append(piece);
        return !too_large;
    }));
    if (too_large)
        return std::unexpected(platform::body_too_large(max_bytes));
    StreamedGatewayAnswer streamed { { response.status, response.is_success(), {} }, std::nullopt, {} };
    // Blocks are kept undecoded only for a successful answer labelled UTF-8 that has no byte order
    // mark. Everything else is decoded as one text below.
    if (response.is_success() && is_utf8_label(charset_of(response.content_type())) && body.head(3) != "\xEF\xBB\xBF") {
        // Every character of the preview and of a credential cut at its end
        // lies within this many bytes. The preview is cut before its URLs
        // are redacted, so that no redaction draws a cut credential into it.
        auto head_bytes = (exchange.preview_chars + longest_spelling(access_key)) * 4 + 4;
        // With 200 preview characters and a longest spelling of 50, the head is 250 * 4 + 4 = 1004
        // bytes, as a UTF-8 character takes at most four. It may end inside a character, so it is
        // made valid first.
        auto head = body_excerpt(to_valid_utf8(body.head(head_bytes)), access_key, exchange.preview_chars);
        streamed.preview = redact_secrets(head, access_key);
        // The move comes last because the preview above still reads from the body.
        streamed.blocks = std::move(body);
    } else {
        // This branch holds the answer as one string, so the JSON limit applies even when the
        // client allows more.
        if (body.size() > max_json_answer_bytes)
            return std::unexpected(platform::body_too_large(max_json_answer_bytes));
        response.body = body.take_text();
        streamed.answer.text = gateway_body_text(response);
        streamed.preview = preview(redact_secrets(streamed.answer.text, access_key), exchange.preview_chars);
    }
    log_response(context, exchange, streamed.answer, streamed.preview, access_key);
    return streamed;
}

Result<GatewayAnswer> take_answer(StreamedGatewayAnswer&& streamed, std::size_t max_text_bytes)
{
    // Kept blocks are UTF-8 as they stand.
    if (streamed.blocks) {
        // Checked before joining, so an oversized body is never built as one string. Text that was
        // decoded earlier has no blocks and was already held to the JSON limit.
        if (streamed.blocks->size() > max_text_bytes)
            return std::unexpected(platform::body_too_large(max_text_bytes));
        streamed.answer.text = to_valid_utf8(streamed.blocks->take_text());
    }
    return std::move(streamed.answer);
}

std::string body_excerpt(std::string_view text, std::string_view access_key, std::size_t preview_chars)
{
    return masked_preview(text, access_key, preview_chars);
}

Result<nlohmann::json> redact_outgoing(Result<nlohmann::json>&& result, std::string_view access_key)
{
    // The error can carry the key as well, so both outcomes are redacted.
    if (!result)
        return std::unexpected(redact_secrets(result.error(), access_key));
    without_credential(*result, access_key);
    return std::move(result);
}

Result<std::string> gateway_text(GatewayAnswer&& answer, std::string_view access_key, std::size_t preview_chars)
{
    // The text is moved out of the answer, while gateway_json only reads its answer.
    if (!answer.is_success)
        return refusal(answer, access_key, preview_chars);
    return std::move(answer.text);
}

Result<nlohmann::json> gateway_json(GatewayAnswer const& answer, std::string_view access_key, std::string_view what,
    std::size_t preview_chars)
{
    if (!answer.is_success)
        return refusal(answer, access_key, preview_chars);
    auto parsed = parse_json_text(answer.text);
    // A successful status with an unreadable body is also an error, giving the parser's message
    // and a masked excerpt.
    if (!parsed)
        return std::unexpected(DesktopToolError::tool_failed("invalid " + std::string(what) + " json: "
            + parsed.error() + "; body=" + body_excerpt(answer.text, access_key, preview_chars)));
    return std::move(*parsed);
}

}
