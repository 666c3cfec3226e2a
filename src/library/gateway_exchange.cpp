#include "library/gateway_exchange.hpp"

#include "base/credential_masking.hpp"
#include "base/json_text.hpp"
#include "base/try.hpp"
#include "library/gateway_client.hpp"
#include "shell/event_log.hpp"

namespace tess {

Result<GatewayAnswer> gateway_exchange(CommandContext const& context, platform::HttpClient const& client,
    platform::HttpRequest const& request, std::string_view access_key, GatewayExchange const& exchange)
{
    log_event(context, std::string(exchange.event) + ".request", exchange.request_fields);
    auto response = TRY(client.send(request));
    GatewayAnswer answer { response.status, response.is_success(), gateway_body_text(response) };
    auto fields = exchange.response_fields;
    fields["bodyPreview"] = masked_preview(answer.text, access_key, exchange.preview_chars);
    fields["status"] = answer.status;
    log_event(context, std::string(exchange.event) + ".response", fields);
    return answer;
}

Result<nlohmann::json> gateway_json(GatewayAnswer const& answer, std::string_view access_key, std::string_view what,
    std::size_t preview_chars)
{
    auto failure = [&](std::string const& detail) {
        return std::unexpected(DesktopToolError::tool_failed(without_credential(detail, access_key)));
    };
    if (!answer.is_success)
        return failure(answer.text);
    auto parsed = parse_json_text(answer.text);
    if (!parsed)
        return failure("invalid " + std::string(what) + " json: " + parsed.error()
            + "; body=" + masked_preview(answer.text, access_key, preview_chars));
    return std::move(*parsed);
}

}
