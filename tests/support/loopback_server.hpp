#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A loopback port that refuses every connection for as long as this lives.
// The socket is bound but never listens, so no other server can take the
// port meanwhile; a port merely closed can be handed to the next server
// that asks for one, and a test of an unreachable peer then reaches it.
class RefusingPort {
public:
    RefusingPort()
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RefusingPort(RefusingPort const&) = delete;
    RefusingPort& operator=(RefusingPort const&) = delete;

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket;
    int m_port { 0 };
};

}
