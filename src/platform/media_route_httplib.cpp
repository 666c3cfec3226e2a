/*
 * Serves the handler's answers through a cpp-httplib server that runs on a thread of its own.
 * MediaRoute::start builds the route with a fresh token, and listen binds the port and returns
 * once the server loop runs, so base_url is valid for whoever gets the route. Each request passes
 * the token check, then the handler, and its answer is copied into the server's response.
 * Destroying the route stops the server and waits for its thread.
 */
#include "platform/media_route.hpp"

#include <algorithm>
#include <chrono>
#include <strings.h>
#include <thread>

#include <httplib.h>

#include "base/random_token.hpp"

namespace tess::platform {

namespace {

void set_file_content(httplib::Response& response, FileBody body, std::string const& type)
{
    // The provider owns the body, whose shared file thus stays open until the server drops the
    // response.
    response.set_content_provider(body.length, type,
        [body = std::move(body)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char block[65536];
            // A call sends at most 64 KiB and the server calls again for the rest: 100000 bytes
            // need at least two calls, of 65536 and 34464.
            auto got = read_block(body, offset, std::span(block, std::min(length, sizeof block)));
            // False, after a failed read or write, makes the server give up the response.
            return got && sink.write(got->data(), got->size());
        });
}

class HttplibMediaRoute final : public MediaRoute {
public:
    HttplibMediaRoute(Handler handler, std::string token)
        : m_handler(std::move(handler))
        , m_token(std::move(token))
    {
        // The pattern's 32 hex digits must match the token length that start asks for.
        m_server.Get(R"(/([0-9a-f]{32})/(.+))", [this](httplib::Request const& request, httplib::Response& response) {
            if (request.matches[1] != m_token) {
                response.status = 404;
                return;
            }
            // The whole file goes to the server, which answers a Range request
            // from it itself (206 and the part); a part cut here was cut again
            // there, so every range but one from the start failed.
            // The server has decoded the path once, which leaves the asset path.
            auto answer = m_handler("/" + std::string(request.matches[2]));
            // A 200 is not passed on, which leaves the server free to choose 206.
            if (answer.status != 200)
                response.status = answer.status;
            std::string type = "application/octet-stream";
            for (auto const& [name, value] : answer.headers) {
                if (::strcasecmp(name.c_str(), "Content-Type") == 0)
                    type = value;
                else if (::strcasecmp(name.c_str(), "Content-Length") != 0)
                    response.set_header(name, value);
            }
            if (answer.file_body)
                set_file_content(response, std::move(*answer.file_body), type);
            else
                response.set_content(std::move(answer.body), type);
        });
    }

    ~HttplibMediaRoute() override
    {
        // Must come before the join, which would otherwise wait for a loop that does not end.
        m_server.stop();
        // After a failed bind there is no thread to join.
        if (m_thread.joinable())
            m_thread.join();
    }

    Result<void> listen()
    {
        // Binding before the thread starts makes the port known here and lets a failure be
        // returned.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return std::unexpected(DesktopToolError::io_error("cannot listen on the loopback interface"));
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop() that comes before the loop runs would be lost.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    }

    std::string base_url() const override { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_token + "/"; }

private:
    Handler m_handler;
    std::string m_token;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port { 0 };
};

}

Result<std::unique_ptr<MediaRoute>> MediaRoute::start(Handler handler)
{
    auto route = std::make_unique<HttplibMediaRoute>(std::move(handler), random_hex_token(32));
    auto listening = route->listen();
    if (!listening)
        return std::unexpected(listening.error());
    return route;
}

}
