#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.hpp"

namespace tess::testing {

// The gateway's project base below its origin.
inline constexpr std::string_view gateway_project_path = "/v1/tessellarium";

// The compiled-in settings with the gateway's project base on this origin.
std::string gateway_settings_text(std::string const& origin, std::string const& extra = "");

// A stand-in for the AI gateway on 127.0.0.1: routes answer as the test
// scripts them, and every request is recorded.
class FakeGateway {
public:
    using Handler = std::function<void(httplib::Request const&, httplib::Response&)>;

    struct Seen {
        std::string method;
        std::string path;   // as sent, still percent-encoded
        std::string target; // path and query as sent
        httplib::Headers headers;
        std::string body;

        std::string header(std::string const& name) const;
    };

    FakeGateway();
    ~FakeGateway();
    FakeGateway(FakeGateway const&) = delete;
    FakeGateway& operator=(FakeGateway const&) = delete;

    // "GET", "POST"; the path is matched exactly as sent (without the query).
    void on(std::string const& method, std::string const& path, Handler handler);
    // A fixed answer.
    void answer(std::string const& method, std::string const& path, int status, std::string body,
        std::string content_type = "application/json");

    std::string origin() const;
    // The project base the settings point at.
    std::string project_base() const { return origin() + std::string(gateway_project_path); }
    // The compiled-in settings with the project base pointed here.
    std::string settings_text(std::string const& extra = "") const;

    std::vector<Seen> requests() const;
    std::vector<Seen> requests_to(std::string const& path) const;

private:
    void serve(httplib::Request const&, httplib::Response&);

    LoopbackServer m_server;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_routes;
    std::vector<Seen> m_seen;
};

}
