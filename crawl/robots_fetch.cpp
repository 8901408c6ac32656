/*
 * Fetches "/robots.txt" over the given connection, looping once per redirect followed. Each pass
 * sends a request for the current object with the crawl's headers and decides by status. No status
 * gives a failure, and 200 gives the body. In the standard reading a 5xx marks the server
 * unreachable, and a redirect resolves Location against the current URL and goes round again, on a
 * new connection when the target is another server. Every other outcome gives an answer with no
 * body and no failure.
 */
#include "crawl/robots_fetch.h"

#include "platform/http_connection.h"
#include "platform/internet_session.h"
#include "platform/url_parse.h"

#include <memory>
#include <strings.h>

namespace vorrabine {
namespace {

constexpr std::size_t ReadBlock = 4096;

std::string readBody(HttpRequest& request)
{
    std::string body;
    char block[ReadBlock];
    // The check runs before each read, so the body can exceed MaxRobotsBodyBytes by less than one
    // block; RobotsRules::parse cuts it back.
    while (body.size() < MaxRobotsBodyBytes) {
        std::optional<std::size_t> got = request.read(block, sizeof block);
        // A failed read or the end of data ends the body with what was read so far.
        if (!got || *got == 0)
            break;
        body.append(block, *got);
    }
    return body;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameServer(const HttpConnection& connection, const UrlParts& parts)
{
    return strcasecmp(connection.server().c_str(), parts.host.c_str()) == 0 && connection.port() == parts.port
        && connection.https() == (parts.scheme == "https");
}

} // namespace

RobotsAnswer FetchRobotsFile(HttpConnection& connection, const std::string& headers, RobotsReading reading)
{
    // A redirect to another server needs a connection of its own, opened here and closed
    // when the file has been read.
    std::unique_ptr<InternetSession> session;
    std::unique_ptr<HttpConnection> elsewhere;
    HttpConnection* server = &connection;
    std::string object = "/robots.txt";
    std::string url = (connection.https() ? "https://" : "http://") + connection.server() + ":"
        + std::to_string(connection.port()) + object;

    // When redirects equals MaxRobotsRedirects (5), a redirect answer returns with no body, so at
    // most five hops are followed.
    for (int redirects = 0;; ++redirects) {
        RobotsAnswer answer;
        std::unique_ptr<HttpRequest> request = server->openRequest(object, "");
        (void)request->addHeaders(headers);
        if (!request->send() || request->statusCode() == 0) {
            // No answer at all: not the server's word on what it allows.
            answer.failure = request->lastError();
            // A request that reports no error still yields a failure, so the caller never mistakes
            // silence for an answer.
            if (!answer.failure)
                answer.failure = InternetError{InternetError::InvalidServerResponse, "No answer for " + url};
            return answer;
        }
        const int status = request->statusCode();
        if (status == 200) {
            answer.body = readBody(*request);
            return answer;
        }
        // In the classic reading any status other than 200 means no file.
        if (reading != RobotsReading::Standard)
            return answer;
        if (status >= 500 && status <= 599) {
            answer.unreachable = true;
            return answer;
        }
        if (!isRedirect(status) || redirects == MaxRobotsRedirects)
            return answer;
        const std::optional<std::string> location = request->header("Location");
        // The request is released before the next one is opened and before the connection in
        // elsewhere may be replaced.
        request.reset();
        if (!location)
            return answer;
        const std::optional<std::string> target = CombineUrl(url, *location);
        const std::optional<UrlParts> parts = target ? ParseUrl(*target) : std::nullopt;
        if (!parts)
            return answer;
        url = *target;
        object = parts->object;
        // Host (in any case), port and scheme all matching reuses the current connection;
        // otherwise one session, created on the first such hop, opens the new one.
        if (!sameServer(*server, *parts)) {
            if (!session)
                session = std::make_unique<InternetSession>(connection.options());
            ConnectionResult opened = session->openConnection(parts->host, parts->port, parts->scheme == "https");
            if (!opened.connection) {
                // An unreachable redirect target counts as no answer at all.
                answer.failure = opened.error;
                return answer;
            }
            elsewhere = std::move(opened.connection);
            server = elsewhere.get();
        }
    }
}

} // namespace vorrabine
