/*
 * Tracks the one open request through m_active. Opening a request detaches the previous one, and
 * the destructor detaches whatever is still open. A cookie jar that reports itself unusable is
 * dropped from the copied options at construction.
 */
#include "platform/http_connection.h"

#include "platform/http_curl.h"
#include "platform/internet_session.h"

namespace vorrabine {

HttpConnection::HttpConnection(const SessionOptions& options, std::string server, std::uint16_t port, bool https)
    : m_server(std::move(server)),
      m_port(port),
      m_https(https),
      m_options(options),
      m_handles(std::make_unique<CurlHandles>())
{
    if (m_options.cookies && !m_options.cookies->usable())
        m_options.cookies.reset();
}

HttpConnection::~HttpConnection()
{
    if (m_active)
        m_active->detach();
}

bool HttpConnection::usable() const
{
    return m_handles && m_handles->valid();
}

std::unique_ptr<HttpRequest> HttpConnection::openRequest(std::string_view object, std::string_view referer)
{
    if (m_active)
        m_active->detach();
    auto request = std::unique_ptr<HttpRequest>(new HttpRequest(*this, std::string(object), referer));
    m_active = request.get();
    return request;
}

void HttpConnection::release(HttpRequest* request)
{
    // The pointer is cleared only when this request is still the active one, so a request detached
    // earlier cannot clear its successor.
    if (m_active == request)
        m_active = nullptr;
}

} // namespace vorrabine
