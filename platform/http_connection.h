#pragma once

#include "platform/http_request.h"
#include "platform/session_options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

struct CurlHandles;

// An HTTP connection to one server and port, opened by InternetSession::openConnection.
// It owns one libcurl handle that all its requests share, so the socket is kept alive from
// one request to the next. It carries one request at a time: opening a request closes the
// one still open. The connection must outlive its requests' use (a request whose
// connection is gone fails every call).
class HttpConnection {
public:
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    const std::string& server() const { return m_server; }
    std::uint16_t port() const { return m_port; }
    bool https() const { return m_https; }
    // What the session that opened the connection was given: a connection opened for the
    // same crawl elsewhere (a redirect) goes the same way (proxy, certificates).
    const SessionOptions& options() const { return m_options; }

    // A GET request for object (path and query, "/dir/page.html?x=1") with the given
    // Referer ("" sends none). Nothing is sent before HttpRequest::send. Never null.
    [[nodiscard]] std::unique_ptr<HttpRequest> openRequest(std::string_view object, std::string_view referer);

private:
    friend class InternetSession;
    friend class HttpRequest;

    HttpConnection(const SessionOptions& options, std::string server, std::uint16_t port, bool https);
    bool usable() const;
    void release(HttpRequest* request);

    std::string m_server;
    std::uint16_t m_port;
    bool m_https;
    // Declared before the handles, so that they let go of the cookie jar before it can go.
    SessionOptions m_options;
    std::unique_ptr<CurlHandles> m_handles;
    HttpRequest* m_active = nullptr;
};

} // namespace vorrabine
