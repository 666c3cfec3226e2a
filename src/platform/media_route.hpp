#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"
#include "platform/http_response.hpp"

namespace tess::platform {

// Serves local media to the web view's player over HTTP on the loopback
// interface: an ephemeral port and a random path token per run, so only the
// page that was told the address can use it.
class MediaRoute {
public:
    // `encoded_path` is an asset reference's path: "/" and the file path
    // encoded as one component. The handler answers the whole file; the
    // route answers a Range request from it.
    using Handler = std::function<HttpResponse(std::string_view encoded_path)>;

    static Result<std::unique_ptr<MediaRoute>> start(Handler);
    virtual ~MediaRoute() = default;

    // "http://127.0.0.1:<port>/<token>/"; a request's path below it is the
    // asset path encoded once more.
    virtual std::string base_url() const = 0;
};

}
