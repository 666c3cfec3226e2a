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

void log_request(CommandContext const& context, GatewayExchange const& exchange)
{
    if (!exchange.request_fields.is_null())
        log_event(context, std::string(exchange.event) + ".request", exchange.request_fields);
}

std::string body_preview(std::string_view text, std::string_view access_key, GatewayExchange const& exchange)
{
    if (exchange.log_body == LogBody::redacted)
        return masked_preview(to_valid_utf8(redact_for_log(text)), access_key, exchange.preview_chars);
    return masked_preview(text, access_key, exchange.preview_chars);
}

void log_response(CommandContext const& context, GatewayExchange const& exchange, GatewayAnswer const& answer,
    std::string preview)
{
    if (exchange.log_answers == LogAnswers::refused && answer.is_success)
        return;
    auto fields = exchange.response_fields;
    fields["bodyPreview"] = std::move(preview);
    fields["status"] = answer.status;
    log_event(context, std::string(exchange.event) + "." + std::string(exchange.response_line), fields);
}

std::unexpected<DesktopToolError> refusal(GatewayAnswer const& answer, std::string_view access_key)
{
    return std::unexpected(DesktopToolError::tool_failed(without_credential(answer.text, access_key)));
}

bool is_utf8_label(std::string_view charset)
{
    return charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8";
}

}

Result<GatewayAnswer> gateway_exchange(CommandContext const& context, platform::HttpClient const& client,
    platform::HttpRequest const& request, std::string_view access_key, GatewayExchange const& exchange)
{
    log_request(context, exchange);
    auto response = TRY(client.send(request));
    GatewayAnswer answer { response.status, response.is_success(), gateway_body_text(response) };
    log_response(context, exchange, answer, body_preview(answer.text, access_key, exchange));
    return answer;
}

Result<StreamedGatewayAnswer> gateway_exchange_streamed(CommandContext const& context,
    platform::HttpClient const& client, platform::HttpRequest const& request, std::string_view access_key,
    GatewayExchange const& exchange)
{
    log_request(context, exchange);
    AnswerBody body;
    auto response = TRY(client.send_streaming(request, [&](std::string_view piece) {
        body.append(piece);
        return true;
    }));
    StreamedGatewayAnswer streamed { { response.status, response.is_success(), {} }, std::nullopt, {} };
    // A redacted preview needs the whole body: the redaction reads it as JSON.
    if (response.is_success() && exchange.log_body == LogBody::as_read
        && is_utf8_label(charset_of(response.content_type())) && body.head(3) != "\xEF\xBB\xBF") {
        // Every character of the preview and of a credential cut at its end
        // lies within this many bytes.
        auto head_bytes = (exchange.preview_chars + access_key.size()) * 4 + 4;
        streamed.preview = body_preview(to_valid_utf8(body.head(head_bytes)), access_key, exchange);
        streamed.blocks = std::move(body);
    } else {
        response.body = body.take_text();
        streamed.answer.text = gateway_body_text(response);
        streamed.preview = body_preview(streamed.answer.text, access_key, exchange);
    }
    log_response(context, exchange, streamed.answer, streamed.preview);
    return streamed;
}

GatewayAnswer take_answer(StreamedGatewayAnswer&& streamed)
{
    // Kept blocks are UTF-8 as they stand.
    if (streamed.blocks)
        streamed.answer.text = to_valid_utf8(streamed.blocks->take_text());
    return std::move(streamed.answer);
}

Result<std::string> gateway_text(GatewayAnswer&& answer, std::string_view access_key)
{
    if (!answer.is_success)
        return refusal(answer, access_key);
    return std::move(answer.text);
}

Result<nlohmann::json> gateway_json(GatewayAnswer const& answer, std::string_view access_key, std::string_view what,
    std::size_t preview_chars)
{
    if (!answer.is_success)
        return refusal(answer, access_key);
    auto parsed = parse_json_text(answer.text);
    if (!parsed)
        return std::unexpected(DesktopToolError::tool_failed(without_credential("invalid " + std::string(what)
                + " json: " + parsed.error() + "; body=" + masked_preview(answer.text, access_key, preview_chars),
            access_key)));
    return std::move(*parsed);
}

}
