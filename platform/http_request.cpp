/*
 * Implements HttpRequest on top of its HttpConnection and one HttpTransfer. send builds the URL
 * and the header lines from the connection's options and the request's own headers, then starts
 * the transfer and waits for the response headers. The read calls take bytes from the transfer's
 * body buffer and resume or pump the transfer as room frees up. seek either moves within held
 * bytes or restarts the same transfer with a Range header, then checks the answer in acceptRange.
 * Fallible calls first go through usable or readable and leave their reason in m_error.
 */
#include "platform/http_request.h"

#include "platform/cookie_jar.h"
#include "platform/http_connection.h"
#include "platform/http_curl.h"
#include "platform/http_transfer.h"
#include "platform/url_escape.h"

#include <algorithm>
#include <strings.h>

namespace vorrabine {
namespace {

constexpr int StatusOk = 200;
constexpr int StatusPartialContent = 206;
constexpr int StatusRangeNotSatisfiable = 416;
// Headers whose values are credentials: they must never appear in an error text.
constexpr const char* CredentialHeaders[] = {"Authorization", "Proxy-Authorization"};

// A static empty string lets rawHeaders return a reference that stays valid before any transfer
// exists.
const std::string& noHeaders()
{
    static const std::string empty;
    return empty;
}

} // namespace

HttpRequest::HttpRequest(HttpConnection& connection, std::string object, std::string_view referer)
    : m_connection(&connection), m_object(std::move(object))
{
    // The Referer goes in through set, so a later addHeaders line naming Referer is skipped by
    // addIfNew.
    if (!referer.empty())
        m_headers.set("Referer", referer);
}

HttpRequest::~HttpRequest()
{
    close();
}

void HttpRequest::close()
{
    if (m_transfer)
        m_transfer->stop();
    if (m_connection)
        m_connection->release(this);
    // m_connection is cleared so that a second close (the destructor's, say) releases nothing
    // more.
    m_connection = nullptr;
}

void HttpRequest::detach()
{
    if (m_transfer)
        m_transfer->stop();
    // Unlike close, this drops the link without calling release on the connection.
    m_connection = nullptr;
}

bool HttpRequest::usable()
{
    if (m_connection)
        return true;
    m_error = MakeInternetError(InternetError::IncorrectHandleState, "The request is closed");
    return false;
}

bool HttpRequest::readable()
{
    if (!usable())
        return false;
    // A nonzero status means response headers arrived. Otherwise the transfer's own error is
    // preferred over the generic text.
    if (m_transfer && m_transfer->status() != 0)
        return true;
    if (m_transfer && m_transfer->error())
        m_error = m_transfer->error();
    else
        m_error = MakeInternetError(InternetError::IncorrectHandleState, "The request has not been sent");
    return false;
}

bool HttpRequest::addHeaders(std::string_view text)
{
    if (!usable())
        return false;
    // addIfNew still adds the good lines when it returns false, so a failed call may leave some
    // headers added.
    if (m_headers.addIfNew(text))
        return true;
    m_error = MakeInternetError(InternetError::InvalidHeader, "A header line is not of the form \"Name: value\"");
    return false;
}

bool HttpRequest::send()
{
    if (!usable())
        return false;
    // The previous error is cleared so that lastError reflects only this attempt.
    m_error = {};
    if (m_connection->m_options.offline) {
        m_error = MakeInternetError(InternetError::Disconnected, "Working offline");
        return false;
    }
    return startTransfer(std::nullopt);
}

bool HttpRequest::startTransfer(std::optional<std::uint64_t> rangeFrom)
{
    const HttpConnection& connection = *m_connection;
    // A missing leading slash is added: "a/b" becomes "/a/b" and "" becomes "/".
    std::string object = m_object.empty() || m_object.front() != '/' ? "/" + m_object : m_object;

    TransferSetup setup;
    // The port is always written out, even when it is the scheme's default.
    setup.url = std::string(connection.https() ? "https://" : "http://") + connection.server() + ":"
        + std::to_string(connection.port()) + PercentEncodeUnsafe(object, "#");
    // The copy keeps Range, If-Range and the forced Accept-Encoding out of m_headers, so a later
    // plain send goes without them.
    RequestHeaders headers = m_headers;
    // Ranges count the bytes as stored: a coded body would number them differently.
    if (rangeFrom || m_uncompressed)
        headers.set("Accept-Encoding", "identity");
    if (rangeFrom) {
        // The range is open-ended: offset 1000 gives "bytes=1000-". If-Range is added only when
        // seek kept a validator.
        headers.set("Range", "bytes=" + std::to_string(*rangeFrom) + "-");
        if (!m_rangeVersion.empty())
            headers.set("If-Range", m_rangeVersion);
    }
    setup.headerLines = headers.lines();
    if (!headers.contains("User-Agent"))
        setup.userAgent = connection.m_options.agent;
    for (const char* name : CredentialHeaders) {
        // For "Basic xyz", both "xyz" and "Basic xyz" become secrets. A value with no space, or
        // one ending in its only space, adds only the whole value.
        if (auto value = headers.value(name); value && !value->empty()) {
            const auto space = value->find(' ');
            if (space != std::string::npos && space + 1 < value->size())
                setup.secrets.push_back(value->substr(space + 1));
            setup.secrets.push_back(std::move(*value));
        }
    }
    const SessionOptions& options = connection.m_options;
    setup.connectTimeout = options.connectTimeout;
    setup.stallTimeout = options.stallTimeout;
    setup.limits = options.limits;
    setup.share = options.cookies ? options.cookies->shareHandle() : nullptr;
    setup.credential = m_credential;
    setup.proxy = options.proxy;
    setup.proxyCredential = options.proxyCredential;
    setup.caCertificateFile = options.caCertificateFile;
    setup.checkCertificates = options.checkCertificates;
    setup.recorder = options.recorder.get();
    for (const SiteCredential* credential : {&setup.credential, &setup.proxyCredential})
        if (!credential->password.empty())
            setup.secrets.push_back(credential->password);

    // The transfer is created once, and later sends and seeks restart that same object.
    if (!m_transfer)
        m_transfer = std::make_unique<HttpTransfer>(*m_connection->m_handles);
    if (m_transfer->start(std::move(setup)) && m_transfer->waitForHeaders())
        return true;
    m_error = m_transfer->error();
    return false;
}

int HttpRequest::statusCode() const
{
    return m_transfer ? m_transfer->status() : 0;
}

const std::string& HttpRequest::rawHeaders() const
{
    return m_transfer ? m_transfer->rawHeaders() : noHeaders();
}

std::optional<std::string> HttpRequest::header(std::string_view name) const
{
    return FindResponseHeader(rawHeaders(), name);
}

std::optional<std::uint64_t> HttpRequest::contentLength() const
{
    // An encoded body is read decoded, so the coded byte count in Content-Length would not match
    // it.
    if (encoded())
        return std::nullopt;
    const auto value = header("Content-Length");
    return value ? ParseContentLength(*value) : std::nullopt;
}

bool HttpRequest::encoded() const
{
    const auto coding = header("Content-Encoding");
    // A missing, empty or "identity" (in any case) coding counts as not encoded.
    return coding && !coding->empty() && strcasecmp(coding->c_str(), "identity") != 0;
}

std::uint64_t HttpRequest::networkBytes() const
{
    return m_transfer ? m_transfer->networkBytes() : 0;
}

bool HttpRequest::waitForBody()
{
    // waitForBody also returns true at a clean end with nothing unread, which callers then see as
    // 0. It has no readable check of its own, so callers must make one first.
    if (m_transfer->body().unread() > 0)
        return true;
    if (m_transfer->waitForBody())
        return true;
    m_error = m_transfer->error();
    return false;
}

std::optional<std::size_t> HttpRequest::bytesAvailable()
{
    if (!readable())
        return std::nullopt;
    // Resuming and pumping once lets bytes that have already come in join the count before any
    // blocking wait.
    m_transfer->resumeIfRoom();
    m_transfer->pump();
    if (!waitForBody())
        return std::nullopt;
    return m_transfer->body().unread();
}

std::optional<std::size_t> HttpRequest::read(char* buffer, std::size_t size)
{
    if (!readable())
        return std::nullopt;
    // Returns at once without touching the transfer.
    if (size == 0)
        return 0;
    HttpBodyBuffer& body = m_transfer->body();
    // The network is pumped only when the held bytes cannot fill the request.
    if (body.unread() < size) {
        m_transfer->resumeIfRoom();
        m_transfer->pump();
    }
    if (!waitForBody())
        return std::nullopt;
    const std::size_t count = body.take(buffer, size);
    // take has freed room, so a transfer paused on a full buffer may go on.
    m_transfer->resumeIfRoom();
    return count;
}

std::optional<std::string> HttpRequest::readLine(std::size_t maxLength)
{
    if (!readable())
        return std::nullopt;
    // A maxLength of 0 becomes 1, so every call takes at least one byte.
    maxLength = std::max<std::size_t>(maxLength, 1);
    HttpBodyBuffer& body = m_transfer->body();
    std::string line;
    bool ended = false;
    // Example: body "ab\r\ncd" gives "ab", then "cd" at the end, then nullopt. A lone CR stays in
    // the line.
    while (line.size() < maxLength) {
        if (body.unread() == 0) {
            if (!waitForBody())
                return std::nullopt;
            if (body.unread() == 0) {
                ended = true;
                break;
            }
        }
        char c = 0;
        (void)body.take(&c, 1);
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_transfer->resumeIfRoom();
            return line;
        }
        line += c;
    }
    m_transfer->resumeIfRoom();
    // The end of the body with nothing read is reported as nullopt, while a last line without LF
    // is still returned.
    if (ended && line.empty())
        return std::nullopt;
    return line;
}

bool HttpRequest::seek(std::uint64_t offset)
{
    if (!readable())
        return false;
    // The order is held bytes first, then the exact end of a known length, then a new ranged
    // request.
    if (m_transfer->body().moveTo(offset)) {
        m_transfer->resumeIfRoom();
        return true;
    }
    // The very end of a body whose length is known needs no second request.
    if (m_transfer->status() == StatusOk && !header("Content-Range") && contentLength() == offset) {
        m_transfer->endAt(offset);
        return true;
    }
    // The rest is asked for only from the version whose start is held: a server whose
    // file changed in between sends the whole new one, which is not taken as the rest.
    m_rangeVersion.clear();
    // A strong ETag is preferred, since weak "W/" tags are not used here. Next comes
    // Last-Modified; with neither, the Range request goes out unconditionally.
    if (std::optional<std::string> tag = header("ETag"); tag && !tag->empty() && !tag->starts_with("W/"))
        m_rangeVersion = *tag;
    else if (std::optional<std::string> date = header("Last-Modified"))
        m_rangeVersion = *date;
    // This replaces the current response, so statusCode and header then describe the ranged
    // answer.
    if (!startTransfer(offset))
        return false;
    if (acceptRange(offset))
        return true;
    // Whatever this answer carries is not the body from offset: it must not be read as such.
    m_transfer->abort(m_error);
    return false;
}

bool HttpRequest::acceptRange(std::uint64_t offset)
{
    const int status = m_transfer->status();
    if (status == StatusPartialContent) {
        const auto value = header("Content-Range");
        const auto range = value ? ParseContentRange(*value) : std::nullopt;
        // Example: for offset 1000, "bytes 900-1999/2000" gives setOrigin(900, 100), meaning the
        // first 100 bytes of the answer lie before offset. A part starting after offset cannot
        // supply the bytes in between.
        if (range && range->first <= offset) {
            m_transfer->body().setOrigin(range->first, offset - range->first);
            return true;
        }
        m_error = MakeInternetError(InternetError::InvalidServerResponse,
                                    "The server sent a part of the body that does not start at byte "
                                        + std::to_string(offset));
        return false;
    }
    if (status == StatusOk) {
        // The server ignores ranges and sends the whole body: skip up to the offset.
        m_transfer->body().setOrigin(0, offset);
        return true;
    }
    if (status == StatusRangeNotSatisfiable) {
        // "bytes */1000" for an offset of 1000: the body ends exactly there.
        const auto value = header("Content-Range");
        // Any other 416 falls through to the error below, and its status stays in statusCode.
        if (value && ParseUnsatisfiedRange(*value) == offset) {
            m_transfer->endAt(offset);
            return true;
        }
    }
    m_error = MakeInternetError(InternetError::InvalidServerResponse,
                                "The server answered a request for the body from byte " + std::to_string(offset)
                                    + " with status " + std::to_string(status));
    return false;
}

std::uint64_t HttpRequest::position() const
{
    // Gives 0 before the first send.
    return m_transfer ? m_transfer->body().position() : 0;
}

} // namespace vorrabine
