#include "platform/internet_session.h"

#include "platform/http_curl.h"
#include "platform/url_parse.h"

namespace vorrabine {

InternetSession::InternetSession(SessionOptions options) : m_options(std::move(options))
{
    EnsureCurlInitialised();
}

ConnectionResult InternetSession::openConnection(std::string_view server, std::uint16_t port, bool https) const
{
    const std::string scheme = https ? "https" : "http";
    const std::string origin = scheme + "://" + std::string(server) + ":" + std::to_string(port);
    // The server name must come back from the parser unchanged: anything else ("h/x",
    // "user@h", "h:81") would make the requests go somewhere else than asked.
    const auto parts = ParseUrl(origin + "/");
    if (server.empty() || !parts || parts->host != server || parts->port != port || parts->object != "/")
        return {nullptr, MakeInternetError(InternetError::InvalidUrl, "Invalid server name")};

    auto connection = std::unique_ptr<HttpConnection>(new HttpConnection(m_options, std::string(server), port, https));
    if (!connection->usable())
        return {nullptr, MakeInternetError(InternetError::InternalError, "The network library could not be set up")};
    return {std::move(connection), {}};
}

} // namespace vorrabine
