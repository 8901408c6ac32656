#include "tests/support/test_server.h"

#include "tests/support/server_thread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vorrabine::test {

TestServer::~TestServer()
{
    stop();
}

void TestServer::start()
{
    m_port = ServeInThread(m_server, m_host, m_thread);
}

void TestServer::stop()
{
    StopServing(m_server, m_thread);
}

int ServeInThread(httplib::Server& server, const std::string& host, std::thread& thread)
{
    const int port = server.bind_to_any_port(host);
    if (port <= 0)
        throw std::runtime_error("test server could not bind");
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void StopServing(httplib::Server& server, std::thread& thread)
{
    if (thread.joinable()) {
        server.stop();
        thread.join();
    }
}

std::string TestServer::url(const std::string& path) const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + path;
}

int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace vorrabine::test
