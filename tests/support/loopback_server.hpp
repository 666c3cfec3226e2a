#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

namespace tess::testing {

// A cpp-httplib server on 127.0.0.1 and an ephemeral port, serving from its
// own thread until destroyed. Its worker pool is large and its listen
// backlog is 128, not httplib's 5, so the server never limits how many
// requests run or connect at once.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string const& host = "127.0.0.1")
        : m_host(host)
    {
        m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        int listening = -1;
        m_server.set_socket_options([&](socket_t socket) {
            httplib::default_socket_options(socket);
            listening = socket;
        });
        m_port = m_server.bind_to_any_port(host);
        m_server.set_socket_options(httplib::default_socket_options);
        if (m_port > 0)
            ::listen(listening, 128);
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    httplib::Server& server() { return m_server; }

    void start()
    {
        // The socket already listens, so requests queue until the loop runs.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop that comes before the loop runs would be lost and the join
        // would hang, so the server is running before start returns.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    int port() const { return m_port; }
    std::string origin() const { return "http://" + m_host + ":" + std::to_string(m_port); }

private:
    std::string m_host;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port { 0 };
};

}
