#pragma once

#include <httplib.h>
#include <string>
#include <thread>

namespace tess::testing {

// A cpp-httplib server on 127.0.0.1 with an ephemeral port, running on its
// own thread for the lifetime of the object. Register routes on server()
// before start().
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    httplib::Server& server() { return m_server; }

    void start()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would hang.
        while (!m_server.is_running())
            std::this_thread::yield();
    }

    int port() const { return m_port; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port { 0 };
};

}
