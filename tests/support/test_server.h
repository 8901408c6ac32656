#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace vorrabine::test {

// An HTTP server on 127.0.0.1 (or another loopback address) with a port chosen by the
// system when it is made, serving from a thread of its own once started. Register
// handlers on server() before start().
class TestServer {
public:
    explicit TestServer(std::string host = "127.0.0.1");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& server() { return m_server; }
    void start();
    void stop();

    int port() const { return m_port; }
    // "http://HOST:PORT" followed by path (which should begin with "/").
    std::string url(const std::string& path = "/") const;
    // The folder below a save folder that the copies of this server's site go in.
    std::string siteFolder() const;

private:
    std::string m_host;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_bound = false;

    void bind();
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int closedPort();

// Whether something on 127.0.0.1 accepts a connection on port.
bool acceptsConnections(int port);

} // namespace vorrabine::test
