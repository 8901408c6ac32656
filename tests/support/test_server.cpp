#include "tests/support/test_server.h"

#include "tests/support/server_thread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace vorrabine::test {

TestServer::TestServer(std::string host) : m_host(std::move(host))
{
    bind();
}

TestServer::~TestServer()
{
    stop();
}

// The first call passes port 0 and gets a port the system picks; later calls pass that same port
// back.
void TestServer::bind()
{
    // A server started again keeps its port: the copies of its site keep their folder.
    m_port = BindServer(m_server, m_host, m_port);
    m_bound = true;
}

void TestServer::start()
{
    if (!m_bound)
        bind();
    // Cleared so that a start after a stop binds again; the constructor's binding serves only the
    // first start.
    m_bound = false;
    ListenInThread(m_server, m_thread);
}

void TestServer::stop()
{
    StopServing(m_server, m_thread);
}

int BindServer(httplib::Server& server, const std::string& host, int port)
{
    // bind_to_any_port returns the chosen port, or a negative number on failure; a given port
    // either binds or becomes -1, so bound <= 0 means failure.
    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("test server could not bind");
    return bound;
}

void ListenInThread(httplib::Server& server, std::thread& thread)
{
    thread = std::thread([&server] { server.listen_after_bind(); });
    // Returning only once the loop runs means a request sent right after start finds a listening
    // server.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int ServeInThread(httplib::Server& server, const std::string& host, std::thread& thread)
{
    const int port = BindServer(server, host);
    ListenInThread(server, thread);
    return port;
}

void StopServing(httplib::Server& server, std::thread& thread)
{
    // With no joinable thread there is nothing to stop, so stop before start, a second stop, and
    // the destructor after stop do nothing.
    if (thread.joinable()) {
        server.stop();
        thread.join();
    }
}

std::string TestServer::url(const std::string& path) const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + path;
}

std::string TestServer::siteFolder() const
{
    return m_host + "+" + std::to_string(m_port);
}

int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Binding to port 0 lets the system pick a free port, which getsockname reads back; closing
    // releases it with nothing listening. A failure is recorded as a test failure, but a number is
    // still returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        ADD_FAILURE() << "no free port on 127.0.0.1 to close again";
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool acceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return connected;
}

} // namespace vorrabine::test
