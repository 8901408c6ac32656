#pragma once

// libcurl plumbing shared by the HTTP classes. Private to the platform library: no header
// outside platform/*.cpp includes this one.

#include "platform/exchange_recorder.h"
#include "platform/http_error.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace vorrabine {

// Process-wide libcurl set-up, done once whatever thread asks first.
void EnsureCurlInitialised();

// The easy handle and the multi handle that drives it. The multi handle holds the
// connection cache, so both live as long as the HttpConnection to keep sockets alive.
struct CurlHandles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // The cookie engine of the easy handle was switched on. A reset keeps it on, and
    // switching it on again would leave one list entry per request behind.
    bool cookieEngine = false;
    // What the connection's exchanges are taken down by, for the recorder that made it.
    std::unique_ptr<ExchangeCapture> capture;
    const ExchangeRecorder* captureOwner = nullptr;

    CurlHandles();
    ~CurlHandles();
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;

    bool valid() const { return easy && multi; }
};

// An error with its text cut to InternetError::MaxTextLength and every secret replaced by
// "****", so that no password or credential token ever reaches a log.
[[nodiscard]] InternetError MakeInternetError(int code, std::string text, const std::vector<std::string>& secrets = {});

// Maps a libcurl result to the error numbers the crawl knows; detail is libcurl's error
// buffer (may be empty).
[[nodiscard]] InternetError InternetErrorFromCurl(CURLcode result, const char* detail,
                                                  const std::vector<std::string>& secrets = {});

} // namespace vorrabine
