#include "platform/http_transfer.h"

#include "platform/http_headers.h"

#include <algorithm>
#include <string_view>
#include <strings.h>

namespace vorrabine {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// All header bytes of one exchange, interim responses included: a server that never ends
// its headers is cut off here.
constexpr std::size_t MaxHeaderBytes = std::size_t{256} * 1024;
// The longest single wait for the network, so that the stall clock is looked at often.
constexpr milliseconds MaxPollWait{250};
constexpr int FirstFinalStatus = 200;
constexpr int StatusUnauthorized = 401;
constexpr int StatusProxyAuthRequired = 407;
// The schemes a credential is given by: never the system's Kerberos tickets or an outside
// helper program. Basic shows the password to anyone on the way, so it goes to a web site
// only over TLS.
constexpr unsigned long ChallengeSchemes = CURLAUTH_DIGEST | CURLAUTH_NTLM;
// A proxy the user named is asked for by the schemes proxies use, Basic included.
constexpr unsigned long ProxySchemes = ChallengeSchemes | CURLAUTH_BASIC;
constexpr const char* AllowedProtocols = "http,https";
// Every content coding this libcurl build can decode (gzip, deflate, br, zstd as built):
// bodies are handed on decoded.
constexpr const char* AllCodings = "";
// Switches libcurl's cookie engine on without a file to read.
constexpr const char* NoCookieFile = "";

// A response libcurl may answer with another request, when it has the credentials.
bool isChallenge(int status)
{
    return status == StatusUnauthorized || status == StatusProxyAuthRequired;
}

bool isBlankLine(std::string_view line)
{
    return line == "\r\n" || line == "\n";
}

bool namesHeader(const std::string& line, std::string_view name)
{
    return line.size() > name.size() && line[name.size()] == ':'
        && strncasecmp(line.data(), name.data(), name.size()) == 0;
}

} // namespace

HttpTransfer::HttpTransfer(CurlHandles& handles) : m_handles(handles) {}

HttpTransfer::~HttpTransfer()
{
    stop();
}

void HttpTransfer::stop()
{
    endCapture(false);
    if (m_attached) {
        curl_multi_remove_handle(m_handles.multi, m_handles.easy);
        m_attached = false;
    }
    m_paused = false;
    if (!m_finished) {
        m_finished = true;
        if (!m_error)
            m_error = MakeInternetError(InternetError::OperationCancelled, "The request was closed");
    }
}

void HttpTransfer::abort(InternetError error)
{
    m_error = std::move(error);
    stop();
    m_body.clear();
}

void HttpTransfer::endAt(std::uint64_t offset)
{
    stop();
    m_error = {};
    m_body.clear();
    m_body.setOrigin(offset, 0);
}

void HttpTransfer::fail(InternetError error)
{
    if (!m_error)
        m_error = std::move(error);
}

bool HttpTransfer::start(TransferSetup setup)
{
    stop();
    m_setup = std::move(setup);
    m_headersDone = false;
    m_finished = false;
    m_paused = false;
    m_headersTooLarge = false;
    m_challenge = false;
    m_status = 0;
    m_rawHeaders.clear();
    m_headerBytes = 0;
    m_bytesSeen = 0;
    m_networkBytesBefore += m_networkBytes;
    m_networkBytes = 0;
    m_body.clear();
    m_error = {};
    m_errorBuffer[0] = '\0';
    m_capture = nullptr;
    m_captureAnswered = false;
    m_decoding = false;

    auto refuse = [this](InternetError error) {
        m_finished = true;
        m_error = std::move(error);
        return false;
    };
    if (!m_handles.valid())
        return refuse(MakeInternetError(InternetError::InternalError, "The network library could not be set up"));

    // Bodies taken down as they came are decoded here, in the codings this side knows.
    if (m_setup.recorder
        && std::none_of(m_setup.headerLines.begin(), m_setup.headerLines.end(),
                        [](const std::string& line) { return namesHeader(line, "Accept-Encoding"); }))
        m_setup.headerLines.push_back(std::string("Accept-Encoding: ") + ContentDecoder::AcceptedCodings);

    m_headerList.reset();
    curl_slist* list = nullptr;
    for (const auto& line : m_setup.headerLines) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            return refuse(MakeInternetError(InternetError::InternalError, "Out of memory"));
        }
        list = longer;
    }
    m_headerList.reset(list);

    CURL* easy = m_handles.easy;
    // Resetting keeps the live connections, so keep-alive still works for the next request.
    curl_easy_reset(easy);
    CURLcode result = CURLE_OK;
    auto check = [&result](CURLcode step) {
        if (result == CURLE_OK)
            result = step;
    };
    check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer));
    check(curl_easy_setopt(easy, CURLOPT_URL, m_setup.url.c_str()));
    check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, AllowedProtocols));
    check(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    // The object was resolved before it got here; it goes out exactly as given.
    check(curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L));
    // HTTP/2 where a server offers it over TLS, HTTP/1.1 elsewhere. An archive keeps every
    // exchange as an HTTP/1.1 message, as replay tools read them, so a recorded crawl speaks
    // HTTP/1.1 throughout. (HTTP/2 sends header names in lower case: callers match any case.)
    const long version = m_setup.recorder ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS;
    check(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, version));
    check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_setup.connectTimeout.count())));
    if (m_setup.limits.lowSpeedLimit > 0 && m_setup.limits.lowSpeedTime.count() > 0) {
        check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(m_setup.limits.lowSpeedLimit)));
        check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_setup.limits.lowSpeedTime.count())));
    }
    check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headerList.get()));
    if (m_setup.recorder)
        check(setCaptureOptions(easy));
    if (!m_capture)
        check(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, AllCodings));
    check(curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(m_setup.share)));
    if (m_setup.share && !m_handles.cookieEngine) {
        check(curl_easy_setopt(easy, CURLOPT_COOKIEFILE, NoCookieFile));
        m_handles.cookieEngine = result == CURLE_OK;
    }
    if (!m_setup.userAgent.empty())
        check(curl_easy_setopt(easy, CURLOPT_USERAGENT, m_setup.userAgent.c_str()));
    check(setAccessOptions(easy));
    check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader));
    check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
    check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody));
    check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
    if (result != CURLE_OK)
        return refuse(InternetErrorFromCurl(result, m_errorBuffer, m_setup.secrets));

    const CURLMcode added = curl_multi_add_handle(m_handles.multi, easy);
    if (added != CURLM_OK)
        return refuse(MakeInternetError(InternetError::InternalError, curl_multi_strerror(added)));
    m_attached = true;
    return true;
}

CURLcode HttpTransfer::setCaptureOptions(CURL* easy)
{
    if (!m_handles.capture || m_handles.captureOwner != m_setup.recorder) {
        m_handles.capture = m_setup.recorder->newCapture();
        m_handles.captureOwner = m_setup.recorder;
    }
    if (!m_handles.capture)
        return CURLE_OK;
    CURLcode result = CURLE_OK;
    auto check = [&result](CURLcode step) {
        if (result == CURLE_OK)
            result = step;
    };
    check(curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L));
    check(curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &HttpTransfer::onDebug));
    check(curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this));
    // Only the debug callback sees the request as it went out.
    check(curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L));
    if (result != CURLE_OK)
        return result;
    m_capture = m_handles.capture.get();
    m_capture->begin(m_setup.url);
    m_captureOpen = true;
    return CURLE_OK;
}

int HttpTransfer::onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const std::string_view text(data, size);
    // A tunnel through a proxy is not part of the exchange with the site.
    if (type != CURLINFO_HEADER_OUT || !transfer->m_captureOpen || text.starts_with("CONNECT "))
        return 0;
    if (transfer->m_captureAnswered) {
        // libcurl asks again with the credentials: the challenge was an exchange of its own.
        transfer->m_capture->end(true);
        transfer->m_capture->begin(transfer->m_setup.url);
        transfer->m_captureAnswered = false;
    }
    transfer->m_capture->requestSent(text);
    return 0;
}

void HttpTransfer::captureResponseHeaders()
{
    if (!m_captureOpen)
        return;
    char* address = nullptr;
    if (curl_easy_getinfo(m_handles.easy, CURLINFO_PRIMARY_IP, &address) != CURLE_OK || !address)
        address = nullptr;
    m_capture->responseHeaders(m_rawHeaders, address ? address : "");
    m_captureAnswered = true;
    m_decoding = true;
    m_decoder.reset(ContentDecoder::codingOf(FindResponseHeader(m_rawHeaders, "Content-Encoding").value_or("")));
}

bool HttpTransfer::decodeBody(const char* data, std::size_t length)
{
    return m_decoder.decode(std::string_view(data, length),
                            [this](const char* decoded, std::size_t size) { m_body.append(decoded, size); });
}

void HttpTransfer::endCapture(bool complete)
{
    if (!m_captureOpen)
        return;
    m_captureOpen = false;
    m_capture->end(complete && m_captureAnswered);
}

CURLcode HttpTransfer::setAccessOptions(CURL* easy)
{
    CURLcode result = CURLE_OK;
    auto check = [&result](CURLcode step) {
        if (result == CURLE_OK)
            result = step;
    };
    const SiteCredential& site = m_setup.credential;
    if (!site.empty()) {
        const bool secure = m_setup.url.starts_with("https://");
        check(curl_easy_setopt(easy, CURLOPT_USERNAME, site.userName.c_str()));
        check(curl_easy_setopt(easy, CURLOPT_PASSWORD, site.password.c_str()));
        const unsigned long schemes = ChallengeSchemes | (secure ? CURLAUTH_BASIC : 0);
        check(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(schemes)));
    }
    if (!m_setup.proxy.empty())
        check(curl_easy_setopt(easy, CURLOPT_PROXY, m_setup.proxy.c_str()));
    const SiteCredential& proxy = m_setup.proxyCredential;
    if (!proxy.empty()) {
        check(curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.userName.c_str()));
        check(curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str()));
        check(curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(ProxySchemes)));
    }
    if (!m_setup.caCertificateFile.empty()) {
        check(curl_easy_setopt(easy, CURLOPT_CAINFO, m_setup.caCertificateFile.c_str()));
        check(curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, m_setup.caCertificateFile.c_str()));
    }
    if (!m_setup.checkCertificates) {
        for (CURLoption option : {CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST, CURLOPT_PROXY_SSL_VERIFYPEER,
                                  CURLOPT_PROXY_SSL_VERIFYHOST})
            check(curl_easy_setopt(easy, option, 0L));
    }
    return result;
}

std::size_t HttpTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const std::size_t length = size * count;
    transfer->m_bytesSeen += length;
    transfer->m_headerBytes += length;
    if (transfer->m_headerBytes > MaxHeaderBytes) {
        transfer->m_headersTooLarge = true;
        return 0;
    }
    const std::string_view line(data, length);
    if (const auto status = ParseStatusLine(line)) {
        // Each response (an interim 100 Continue, then the real one) starts afresh.
        transfer->m_rawHeaders.clear();
        transfer->m_status = *status;
        transfer->m_headersDone = false;
        transfer->m_challenge = false;
    }
    transfer->m_rawHeaders.append(line);
    if (isBlankLine(line) && transfer->m_status >= FirstFinalStatus) {
        if (transfer->m_capture)
            transfer->captureResponseHeaders();
        // libcurl answers a challenge it has credentials for with a new request and skips
        // this body: only a body or the end shows that this answer is the last.
        if (isChallenge(transfer->m_status))
            transfer->m_challenge = true;
        else
            transfer->m_headersDone = true;
    }
    return length;
}

std::size_t HttpTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    transfer->endChallenge();
    if (transfer->m_body.full()) {
        // libcurl keeps this block and hands it over again after the pause ends.
        transfer->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const std::size_t length = size * count;
    if (transfer->m_captureOpen)
        transfer->m_capture->responseBody(std::string_view(data, length));
    if (!transfer->m_decoding) {
        transfer->m_body.append(data, length);
    } else if (!transfer->decodeBody(data, length)) {
        transfer->fail(MakeInternetError(InternetError::InvalidServerResponse,
                                         "The body is not in the content coding the server named"));
        return 0;
    }
    transfer->m_bytesSeen += length;
    transfer->takeNetworkCount();
    return length;
}

void HttpTransfer::takeNetworkCount()
{
    curl_off_t received = 0;
    if (curl_easy_getinfo(m_handles.easy, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK && received > 0)
        m_networkBytes = static_cast<std::uint64_t>(received);
}

void HttpTransfer::collectResult()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_handles.multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_handles.easy)
            continue;
        m_finished = true;
        m_paused = false;
        // The end of a compressed body (a gzip trailer, say) decodes to nothing.
        takeNetworkCount();
        const CURLcode result = message->data.result;
        endCapture(result == CURLE_OK);
        if (result == CURLE_OK) {
            endChallenge();
            continue;
        }
        long proxyStatus = 0;
        if (m_headersTooLarge) {
            fail(
                MakeInternetError(InternetError::InvalidServerResponse,
                                  "The server sent more than " + std::to_string(MaxHeaderBytes) + " bytes of headers"));
        } else if (result == CURLE_OPERATION_TIMEDOUT && tooSlow()) {
            fail(MakeInternetError(InternetError::ConnectionAborted,
                                   "The transfer was too slow: less than "
                                       + std::to_string(m_setup.limits.lowSpeedLimit) + " bytes a second for "
                                       + std::to_string(m_setup.limits.lowSpeedTime.count()) + " s"));
        } else if (curl_easy_getinfo(m_handles.easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus) == CURLE_OK
                   && isChallenge(static_cast<int>(proxyStatus))) {
            // Every request goes the same way: the crawl cannot go on without the proxy.
            // (Some proxies answer a tunnel's wrong password with 401 rather than 407.)
            fail(MakeInternetError(InternetError::CannotConnect,
                                   "The proxy refused the connection: it asks for a user name and password (answer "
                                       + std::to_string(proxyStatus) + ")"));
        } else {
            fail(InternetErrorFromCurl(result, m_errorBuffer, m_setup.secrets));
        }
    }
}

bool HttpTransfer::tooSlow() const
{
    // No overall time-out is set: past the connection (and its TLS handshake) only the
    // speed floor ends a transfer with a time-out.
    curl_off_t connected = 0;
    return m_setup.limits.lowSpeedLimit > 0
        && curl_easy_getinfo(m_handles.easy, CURLINFO_PRETRANSFER_TIME_T, &connected) == CURLE_OK && connected > 0;
}

void HttpTransfer::endChallenge()
{
    if (!m_challenge)
        return;
    m_challenge = false;
    m_headersDone = true;
}

void HttpTransfer::resumeIfRoom()
{
    if (!m_paused || m_body.full() || !m_attached)
        return;
    m_paused = false;
    // May hand over the held-back block at once, through onBody.
    const CURLcode result = curl_easy_pause(m_handles.easy, CURLPAUSE_CONT);
    if (result != CURLE_OK) {
        fail(InternetErrorFromCurl(result, m_errorBuffer, m_setup.secrets));
        stop();
    }
}

void HttpTransfer::pump()
{
    if (!m_attached || m_finished || m_paused)
        return;
    int running = 0;
    if (curl_multi_perform(m_handles.multi, &running) == CURLM_OK)
        collectResult();
}

void HttpTransfer::drive(const std::function<bool()>& satisfied)
{
    if (!m_attached && !m_finished)
        stop();
    auto lastActivity = Clock::now();
    std::uint64_t seen = m_bytesSeen;
    const bool stallLimited = m_setup.stallTimeout.count() > 0;
    while (!m_finished) {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(m_handles.multi, &running);
        if (performed != CURLM_OK) {
            fail(MakeInternetError(InternetError::InternalError, curl_multi_strerror(performed)));
            stop();
            return;
        }
        collectResult();
        if (satisfied() || m_finished)
            return;
        if (m_setup.limits.mustEnd && m_setup.limits.mustEnd()) {
            fail(MakeInternetError(InternetError::OperationCancelled, "The transfer was ended: the crawl is stopping"));
            stop();
            return;
        }

        const auto now = Clock::now();
        if (m_bytesSeen != seen) {
            seen = m_bytesSeen;
            lastActivity = now;
        }
        milliseconds wait = MaxPollWait;
        if (stallLimited) {
            const auto idle = std::chrono::duration_cast<milliseconds>(now - lastActivity);
            if (idle >= m_setup.stallTimeout) {
                fail(MakeInternetError(InternetError::TimedOut,
                                       "The operation timed out: nothing received for " + std::to_string(idle.count())
                                           + " ms"));
                stop();
                return;
            }
            wait = std::min(wait, m_setup.stallTimeout - idle);
        }
        const CURLMcode polled = curl_multi_poll(m_handles.multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        if (polled != CURLM_OK) {
            fail(MakeInternetError(InternetError::InternalError, curl_multi_strerror(polled)));
            stop();
            return;
        }
    }
}

bool HttpTransfer::waitForHeaders()
{
    drive([this] { return m_headersDone; });
    if (m_headersDone)
        return true;
    if (!m_error)
        fail(MakeInternetError(InternetError::InvalidServerResponse, "The server sent no response"));
    return false;
}

bool HttpTransfer::waitForBody()
{
    resumeIfRoom();
    if (m_body.unread() == 0)
        drive([this] { return m_body.unread() > 0; });
    return m_body.unread() > 0 || !m_error;
}

} // namespace vorrabine
