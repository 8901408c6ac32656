#pragma once

// One HTTP exchange on a connection's curl handles, read by pulling. Private to the
// platform library.

#include "platform/content_decoder.h"
#include "platform/http_body_buffer.h"
#include "platform/http_curl.h"
#include "platform/site_credential.h"
#include "platform/transfer_limits.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorrabine {

struct TransferSetup {
    std::string url;                      // "http://host:port/object", object already escaped
    std::vector<std::string> headerLines; // "Name: value"
    std::string userAgent;                // sent when not empty
    std::vector<std::string> secrets;     // texts never to appear in an error
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds stallTimeout{0};
    TransferLimits limits;
    void* share = nullptr;          // the CookieJar's share handle, or none
    SiteCredential credential;      // for the server, in answer to its challenge
    std::string proxy;              // empty: the environment's, if any
    SiteCredential proxyCredential; // for the proxy, in answer to its challenge
    std::string caCertificateFile;  // trusted besides the system's authorities
    bool checkCertificates = true;
    // Takes down every exchange as it happens; none: nothing is kept.
    ExchangeRecorder* recorder = nullptr;
};

// Drives the easy handle through the multi handle only while the reader waits: the write
// callback fills the body buffer and pauses the transfer once the buffer is full, so a
// body of any size costs a bounded amount of memory and nothing is read ahead of need.
class HttpTransfer {
public:
    explicit HttpTransfer(CurlHandles& handles);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Begins a new exchange, ending any earlier one (its socket is then not reused unless
    // its response had been read to the end).
    [[nodiscard]] bool start(TransferSetup setup);
    // Waits for the status line and headers of the final response.
    [[nodiscard]] bool waitForHeaders();
    // Waits until body bytes are ready or the body has ended.
    [[nodiscard]] bool waitForBody();
    // Ends the exchange and lets go of the handles.
    void stop();
    // Ends the exchange with error: what it held is dropped and every later read fails.
    void abort(InternetError error);
    // Ends the exchange as a complete body that has nothing more after offset.
    void endAt(std::uint64_t offset);

    int status() const { return m_status; }
    const std::string& rawHeaders() const { return m_rawHeaders; }
    HttpBodyBuffer& body() { return m_body; }
    // After waitForBody: nothing is left to come (the body ended or failed).
    bool finished() const { return m_finished; }
    const InternetError& error() const { return m_error; }
    // Body bytes received from the network by every exchange so far, as they came
    // (compressed when the server compressed them).
    std::uint64_t networkBytes() const { return m_networkBytesBefore + m_networkBytes; }

    // Lets a paused transfer go on once the reader has made room.
    void resumeIfRoom();
    // Takes in what the network has ready, without waiting.
    void pump();

private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onDebug(CURL* easy, curl_infotype type, char* data, std::size_t size, void* self);

    // With a recorder: the capture is readied, libcurl shows the request as sent and hands
    // bodies over as they came, which decodeBody then decodes.
    [[nodiscard]] CURLcode setCaptureOptions(CURL* easy);
    void captureResponseHeaders();
    // Hands the block on to the body buffer decoded; false when it cannot be decoded.
    [[nodiscard]] bool decodeBody(const char* data, std::size_t length);
    // Ends the exchange the capture holds, if any.
    void endCapture(bool complete);

    // Runs the exchange until satisfied() holds, it ends, or nothing arrives for the stall
    // time-out (which ends it with a time-out error).
    void drive(const std::function<bool()>& satisfied);
    void collectResult();
    void fail(InternetError error);
    void takeNetworkCount();
    // A time-out of libcurl's that is the speed floor of the limits.
    bool tooSlow() const;
    // The credentials, the proxy and the certificate checks of the setup.
    [[nodiscard]] CURLcode setAccessOptions(CURL* easy);
    // The challenge at hand was the last answer: its headers are final.
    void endChallenge();

    CurlHandles& m_handles;
    TransferSetup m_setup;
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> m_headerList{nullptr, curl_slist_free_all};
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    bool m_attached = false;
    bool m_headersDone = false;
    bool m_finished = false;
    bool m_paused = false;
    bool m_headersTooLarge = false;
    // The headers at hand are a challenge (401, 407) that libcurl may answer with the
    // credentials: they count as final only once their body comes or the exchange ends.
    bool m_challenge = false;
    int m_status = 0;
    std::string m_rawHeaders;
    std::size_t m_headerBytes = 0;
    std::uint64_t m_bytesSeen = 0;
    std::uint64_t m_networkBytes = 0;       // of the exchange at hand
    std::uint64_t m_networkBytesBefore = 0; // of the exchanges before it
    HttpBodyBuffer m_body;
    InternetError m_error;
    // The connection's capture while an exchange is being taken down; null otherwise.
    ExchangeCapture* m_capture = nullptr;
    bool m_captureOpen = false;     // begin() was called and end() not yet
    bool m_captureAnswered = false; // the exchange at hand has its response headers
    bool m_decoding = false;        // the body comes coded and is decoded here
    ContentDecoder m_decoder;
};

} // namespace vorrabine
