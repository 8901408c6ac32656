#pragma once

#include "platform/cookie_jar.h"
#include "platform/http_connection.h"
#include "platform/http_error.h"
#include "platform/transfer_limits.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

struct SessionOptions {
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{30'000};
    static constexpr std::chrono::milliseconds DefaultStallTimeout{60'000};

    std::string agent;      // User-Agent for requests that add none of their own
    bool offline = false;   // working offline: no request reaches the network
    std::chrono::milliseconds connectTimeout = DefaultConnectTimeout;
    // A transfer that receives nothing for this long ends with InternetError::TimedOut;
    // zero or less waits for ever.
    std::chrono::milliseconds stallTimeout = DefaultStallTimeout;
    // The cookies kept and sent by every connection of the session; none: no cookies.
    std::shared_ptr<CookieJar> cookies;
    TransferLimits limits;
};

struct ConnectionResult {
    std::unique_ptr<HttpConnection> connection;  // empty on failure
    InternetError error;
};

// One worker's Internet session. Proxies come from the environment as libcurl reads them
// (http_proxy, https_proxy, all_proxy, no_proxy). A session and what it opens belong to
// one thread.
class InternetSession {
public:
    explicit InternetSession(SessionOptions options);

    const SessionOptions& options() const { return m_options; }
    const std::string& agent() const { return m_options.agent; }
    bool offline() const { return m_options.offline; }

    // A connection to one server and port, over TLS when https is set. Nothing goes over
    // the network until a request is sent; a server name that cannot stand in a URL
    // ("a/b", "") fails with InternetError::InvalidUrl.
    [[nodiscard]] ConnectionResult openConnection(std::string_view server, std::uint16_t port, bool https) const;

private:
    SessionOptions m_options;
};

} // namespace vorrabine
