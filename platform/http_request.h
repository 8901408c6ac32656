#pragma once

#include "platform/http_error.h"
#include "platform/http_headers.h"
#include "platform/site_credential.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class HttpConnection;
class HttpTransfer;

// One GET request on an HttpConnection, opened by HttpConnection::openRequest. Redirects
// are not followed: a 301 or 302 comes back as it is, with its Location header. Fallible
// calls return an empty optional or false and leave the reason in lastError().
class HttpRequest {
public:
    static constexpr std::size_t MaxLineLength = 4096;

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Header lines "Name: value\r\n...", each added unless the request already has a header
    // of that name (the Referer given at opening counts). Takes effect at the next send.
    [[nodiscard]] bool addHeaders(std::string_view text);

    // Asks for the body as the server stores it, with no content coding, so that its
    // length and byte offsets are those of the local file. Takes effect at the next send.
    void askUncompressed() { m_uncompressed = true; }

    // The user name and password for this request's server. They are sent only when the
    // server asks for them (401), by the scheme it names: Digest, NTLM and the like
    // anywhere, Basic (the password in clear) only over TLS. Takes effect at the next send.
    void setCredential(SiteCredential credential) { m_credential = std::move(credential); }

    // Sends the request and waits for the response headers. May be called again to send
    // the same request once more (after asking the user for a password, say).
    [[nodiscard]] bool send();

    // Of the response at hand (after a seek that needed a new request, of that one);
    // 0 before a response arrived. Still readable after close().
    int statusCode() const;
    // Status line and header lines of the response, each with its CR LF, then an empty line.
    const std::string& rawHeaders() const;
    // The first header called name (any letter case), trimmed.
    std::optional<std::string> header(std::string_view name) const;
    // The length of the body as read: the Content-Length header as a number, and none for
    // a body sent with a content coding (the header then counts the coded bytes).
    std::optional<std::uint64_t> contentLength() const;
    // Whether the body came with a content coding (gzip, br...); it is read decoded.
    bool encoded() const;
    // Body bytes that crossed the network for this request so far, compressed as they
    // came; ranged requests after a seek included.
    std::uint64_t networkBytes() const;
    // Whether the response came from a local cache; this layer has none.
    bool fromCache() const { return false; }

    // The number of body bytes ready at once; waits for the first ones when none are
    // ready yet. 0 at the end of the body.
    [[nodiscard]] std::optional<std::size_t> bytesAvailable();
    // Up to size bytes of the body (the crawl reads blocks of 4096); 0 at the end.
    [[nodiscard]] std::optional<std::size_t> read(char* buffer, std::size_t size);
    // The next line of the body without its CR LF or LF, at most maxLength bytes (a longer
    // line comes in pieces); empty optional at the end of the body or on an error.
    [[nodiscard]] std::optional<std::string> readLine(std::size_t maxLength = MaxLineLength);
    // Sets the read position to a body offset. Bytes still held are read again from
    // memory; otherwise the body is asked for again from offset ("Range: bytes=N-"): a 206
    // answer goes on from there, a 200 answer (a server without ranges) is skipped up to
    // offset. Any other answer (416 for an offset past the end) fails and leaves its status
    // in statusCode().
    [[nodiscard]] bool seek(std::uint64_t offset);
    // The body offset of the next byte read.
    std::uint64_t position() const;

    // Ends the request; its socket is kept for the next request only when the body had been
    // read to the end.
    void close();

    const InternetError& lastError() const { return m_error; }
    const std::string& object() const { return m_object; }

private:
    friend class HttpConnection;

    HttpRequest(HttpConnection& connection, std::string object, std::string_view referer);
    void detach();
    [[nodiscard]] bool usable();
    [[nodiscard]] bool readable();
    [[nodiscard]] bool startTransfer(std::optional<std::uint64_t> rangeFrom);
    [[nodiscard]] bool waitForBody();
    [[nodiscard]] bool acceptRange(std::uint64_t offset);

    HttpConnection* m_connection;
    std::string m_object;
    RequestHeaders m_headers;
    std::unique_ptr<HttpTransfer> m_transfer;
    InternetError m_error;
    SiteCredential m_credential;
    bool m_uncompressed = false;
    // The validator a request for the rest of the body is conditional on (If-Range).
    std::string m_rangeVersion;
};

} // namespace vorrabine
