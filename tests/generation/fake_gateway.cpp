#include "fake_gateway.hpp"

#include <stdexcept>

#include "shell/command_context.hpp"

namespace tess::testing {

std::string FakeGateway::Seen::header(std::string const& name) const
{
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

FakeGateway::FakeGateway()
{
    auto handler = [this](httplib::Request const& request, httplib::Response& response) { serve(request, response); };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeGateway::~FakeGateway()
{
    m_server.stop();
    m_thread.join();
}

void FakeGateway::on(std::string const& method, std::string const& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_routes[method + " " + path] = std::move(handler);
}

void FakeGateway::answer(std::string const& method, std::string const& path, int status, std::string body,
    std::string content_type)
{
    on(method, path, [=](httplib::Request const&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, content_type.c_str());
    });
}

std::string FakeGateway::origin() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string FakeGateway::settings_text(std::string const& extra) const
{
    return std::string(compiled_settings_text()) + "\nRELAYDOCK_API_BASE=" + project_base() + "\n" + extra;
}

std::vector<FakeGateway::Seen> FakeGateway::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<FakeGateway::Seen> FakeGateway::requests_to(std::string const& path) const
{
    std::vector<Seen> matching;
    for (auto& seen : requests()) {
        if (seen.path == path)
            matching.push_back(std::move(seen));
    }
    return matching;
}

void FakeGateway::serve(httplib::Request const& request, httplib::Response& response)
{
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
