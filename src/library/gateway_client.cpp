/*
 * Builds the parts of a gateway call: the client with its limits, a GET or JSON POST request, and
 * the decoded text of the answer. Requests start without a credential, so a caller that needs one
 * adds it before sending.
 */
#include "library/gateway_client.hpp"

#include "base/body_text.hpp"
#include "base/text.hpp"

namespace tess {

platform::HttpClient make_gateway_client(std::size_t max_answer_bytes)
{
    platform::HttpClientOptions options;
    options.timeout = gateway_timeout;
    options.max_body_bytes = max_answer_bytes;
    return platform::HttpClient(std::move(options));
}

void add_bearer_credential(platform::HttpRequest& request, std::string const& access_key)
{
    // The header is appended, not replaced, so a second call on the same request would leave two
    // Authorization headers.
    request.headers.emplace_back("Authorization", "Bearer " + access_key);
    request.carries_credential = true;
}

std::string gateway_body_text(platform::HttpResponse const& response)
{
    return decode_body(response.body, response.content_type());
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

}
