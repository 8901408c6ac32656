#pragma once

#include "platform/http_connection.h"
#include "platform/http_error.h"
#include "platform/session_options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

struct ConnectionResult {
    std::unique_ptr<HttpConnection> connection; // empty on failure
    InternetError error;
};

// One worker's Internet session. Without a proxy of its own the environment's is used as
// libcurl reads it (http_proxy, https_proxy, all_proxy, no_proxy). A session and what it
// opens belong to one thread.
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
