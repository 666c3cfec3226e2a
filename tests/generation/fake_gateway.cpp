/*
 * Records each request that reaches the loopback server and answers it from a table of scripted
 * routes. The server hands requests to serve(), which looks up the handler under "METHOD path",
 * while on() and answer() fill the table from the test. Routes and recorded requests share one
 * mutex, as the test and the server may use them at the same time.
 */
#include "fake_gateway.hpp"

#include "shell/command_context.hpp"

namespace tess::testing {

// A missing header gives an empty string, so it cannot be told from an empty one.
std::string FakeGateway::Seen::header(std::string const& name) const
{
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

FakeGateway::FakeGateway()
{
    auto handler = [this](httplib::Request const& request, httplib::Response& response) { serve(request, response); };
    // The pattern matches any path, which leaves the routing to serve(). Handlers are registered
    // before the server starts.
    m_server.server().Get(".*", handler);
    m_server.server().Post(".*", handler);
    m_server.server().Put(".*", handler);
    m_server.start();
}

FakeGateway::~FakeGateway() = default;

void FakeGateway::on(std::string const& method, std::string const& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Scripting the same method and path again replaces the earlier handler.
    m_routes[method + " " + path] = std::move(handler);
}

void FakeGateway::answer(std::string const& method, std::string const& path, int status, std::string body,
    std::string content_type)
{
    // Captures copies, because the handler runs long after the arguments of this call are gone.
    on(method, path, [=](httplib::Request const&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, content_type.c_str());
    });
}

std::string FakeGateway::origin() const
{
    return m_server.origin();
}

std::string gateway_settings_text(std::string const& origin, std::string const& extra)
{
    // The leading line break keeps the setting on a line of its own, however the compiled-in text
    // ends.
    return std::string(compiled_settings_text()) + "\nRELAYDOCK_API_BASE=" + origin + std::string(gateway_project_path) + "\n" + extra;
}

std::string FakeGateway::settings_text(std::string const& extra) const
{
    return gateway_settings_text(origin(), extra);
}

std::vector<FakeGateway::Seen> FakeGateway::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<FakeGateway::Seen> FakeGateway::requests_to(std::string const& path) const
{
    std::vector<Seen> matching;
    // requests() returns a copy, so moving entries out of it leaves the record intact.
    for (auto& seen : requests()) {
        if (seen.path == path)
            matching.push_back(std::move(seen));
    }
    return matching;
}

void FakeGateway::serve(httplib::Request const& request, httplib::Response& response)
{
    // The handler is copied under the lock but called after its release, so it may itself use the
    // gateway, and a slow one does not hold up other requests.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Routes match the path as sent, before percent-decoding.
        auto raw_path = request.target.substr(0, request.target.find('?'));
        m_seen.push_back({ request.method, raw_path, request.target, request.headers, request.body });
        auto found = m_routes.find(request.method + " " + raw_path);
        if (found != m_routes.end())
            handler = found->second;
    }
    if (!handler) {
        response.status = 404;
        response.set_content("no route", "text/plain");
        return;
    }
    handler(request, response);
}

}
