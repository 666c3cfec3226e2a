/*
 * Sends a POST through HttpClient to a loopback gateway that answers 307, and checks whether the
 * body arrives at the redirect's target. Two such servers run on different ports, so a case can
 * name a target inside or outside the gateway's origin. The gateway hands out a path for each
 * case, the client posts to it, and the change in recorded bodies on both servers shows whether
 * the redirect was followed.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "platform/http_client.hpp"
#include "support/loopback_server.hpp"

namespace tess {

namespace {

// A loopback server that records the body of every request to "/final" and
// answers "/to/<name>" with a 307 to the target set for that name.
class RedirectingServer {
public:
    RedirectingServer()
    {
        m_server.server().Post("/to/.*", [this](httplib::Request const& request, httplib::Response& response) {
            // Handlers run on the server's threads while the test adds targets and reads bodies,
            // so the mutex guards both containers.
            std::lock_guard lock(m_mutex);
            // 307 keeps the method and the body, so a client that follows it posts the same body
            // to the target.
            response.set_redirect(m_targets[request.path], 307);
        });
        m_server.server().Post("/final", [this](httplib::Request const& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            m_bodies.push_back(request.body);
            response.set_content("arrived", "text/plain");
        });
        m_server.start();
    }

    // Answers the path that redirects to `target`.
    std::string redirect_to(std::string const& target)
    {
        std::lock_guard lock(m_mutex);
        // The number comes from the map's size: "/to/0", then "/to/1". Nothing is removed, so no
        // path is given twice.
        auto path = "/to/" + std::to_string(m_targets.size());
        m_targets[path] = target;
        return path;
    }
    int port() const { return m_server.port(); }
    std::string origin() const { return m_server.origin(); }
    std::vector<std::string> bodies() const
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    testing::LoopbackServer m_server;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_bodies;
    std::map<std::string, std::string> m_targets;
};

}

TEST(HttpClient, CredentialFollowsNoRedirectOutOfItsOrigin)
{
    // Regression: a 307 from the gateway re-sent a body holding the access
    // key to whatever address it named.
    RedirectingServer gateway;
    RedirectingServer elsewhere;
    auto const port = std::to_string(gateway.port());
    struct Case {
        std::string name;
        std::string target;
        bool carries_credential;
        bool followed;
    };
    Case const cases[] = {
        { "relative target", "/final", true, true },
        { "same origin spelled whole", gateway.origin() + "/final", true, true },
        { "same origin, scheme in capitals", "HTTP://127.0.0.1:" + port + "/final", true, true },
        { "another port", elsewhere.origin() + "/final", true, false },
        { "another host name", "http://localhost:" + port + "/final", true, false },
        { "another scheme", "https://127.0.0.1:" + port + "/final", true, false },
        { "another port without the credential", elsewhere.origin() + "/final", false, true },
    };
    platform::HttpClient client;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = gateway.bodies().size() + elsewhere.bodies().size();
        platform::HttpRequest request;
        request.method = "POST";
        request.url = gateway.origin() + gateway.redirect_to(c.target);
        request.body = R"({"accessKey":"sk-secret"})";
        request.carries_credential = c.carries_credential;
        auto response = client.send(request);
        auto after = gateway.bodies().size() + elsewhere.bodies().size();
        if (c.followed) {
            ASSERT_TRUE(response) << response.error().text();
            EXPECT_EQ(response->body, "arrived");
            EXPECT_EQ(after, before + 1);
        } else {
            ASSERT_FALSE(response);
            // The error names the address first asked for, not the redirect's target.
            EXPECT_EQ(response.error().text(),
                "network_error:error sending request for url (" + request.url + "): redirect to another origin refused");
            EXPECT_EQ(after, before);
        }
    }
    // Of all the cases, just the one without the credential flag reached the other server.
    EXPECT_EQ(elsewhere.bodies(), (std::vector<std::string> { R"({"accessKey":"sk-secret"})" }));
}

}
