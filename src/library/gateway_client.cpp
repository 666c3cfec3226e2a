#include "library/gateway.hpp"

#include "base/body_text.hpp"
#include "base/text.hpp"
#include "shell/event_log.hpp"

namespace tess {

std::string_view without_trailing_slashes(std::string_view text)
{
    while (text.ends_with('/'))
        text.remove_suffix(1);
    return text;
}

std::string project_base_url(std::string_view api_base, std::string_view app_id)
{
    auto base = without_trailing_slashes(api_base);
    if (base == default_gateway_origin)
        return std::string(base) + "/v1/" + std::string(app_id);
    return std::string(base);
}

std::string root_relaydock_url(std::string_view api_base)
{
    auto base = without_trailing_slashes(api_base);
    auto found = base.find("/v1/");
    return std::string(found == std::string_view::npos ? base : base.substr(0, found));
}

std::string model_override(nlohmann::json const& overrides, std::string_view kind, std::string_view fallback)
{
    if (overrides.is_object()) {
        auto found = overrides.find(kind);
        if (found != overrides.end() && found->is_string()) {
            auto model = trim_white_space(found->get_ref<std::string const&>());
            if (!model.empty())
                return std::string(model);
        }
    }
    return std::string(fallback);
}

std::string gateway_api_base(EnvMap const& env)
{
    return env_value(env, "RELAYDOCK_API_BASE", std::string(default_gateway_origin) + "/v1/tessellarium");
}

std::string gateway_app_id(EnvMap const& env)
{
    return env_value(env, "RELAYDOCK_APP_ID", default_app_id);
}

platform::HttpClient make_gateway_client()
{
    platform::HttpClientOptions options;
    options.timeout = gateway_timeout;
    return platform::HttpClient(std::move(options));
}

void add_bearer_credential(platform::HttpRequest& request, std::string const& access_key)
{
    request.headers.emplace_back("Authorization", "Bearer " + access_key);
    request.carries_credential = true;
}

std::string gateway_body_text(platform::HttpResponse const& response)
{
    return decode_body(response.body, response.content_type());
}

std::string without_credential(std::string_view text, std::string_view access_key)
{
    return replace_every(text, access_key, "[redacted]");
}

std::string preview(std::string_view text, std::size_t count)
{
    return std::string(take_code_points(text, count));
}

std::string masked_preview(std::string_view text, std::string_view access_key, std::size_t count)
{
    // Any occurrence that starts within the preview ends within this head.
    auto head = take_code_points(text, count + access_key.size());
    return preview(without_credential(head, access_key), count);
}

std::string percent_encode_component(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // "." and ".." would be taken as dot segments, so their dots are escaped.
    bool only_dots = text.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || (c == '.' && !only_dots) || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

platform::HttpRequest get_request(std::string url)
{
    platform::HttpRequest request;
    request.url = std::move(url);
    return request;
}

platform::HttpRequest json_post(std::string url, nlohmann::json const& body)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = dump_json(body);
    return request;
}

void log_event(CommandContext const& context, std::string_view event, nlohmann::json const& data)
{
    static_cast<void>(append_log(context, event, data));
}

}
