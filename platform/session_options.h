#pragma once

#include "platform/cookie_jar.h"
#include "platform/exchange_recorder.h"
#include "platform/site_credential.h"
#include "platform/transfer_limits.h"

#include <chrono>
#include <memory>
#include <string>

namespace vorrabine {

struct SessionOptions {
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{30'000};
    static constexpr std::chrono::milliseconds DefaultStallTimeout{60'000};

    std::string agent;    // User-Agent for requests that add none of their own
    bool offline = false; // working offline: no request reaches the network
    std::chrono::milliseconds connectTimeout = DefaultConnectTimeout;
    // A transfer that receives nothing for this long ends with InternetError::TimedOut;
    // zero or less waits for ever.
    std::chrono::milliseconds stallTimeout = DefaultStallTimeout;
    // The cookies kept and sent by every connection of the session; none: no cookies.
    std::shared_ptr<CookieJar> cookies;
    TransferLimits limits;
    // The proxy every request goes through ("host:port" or a proxy URL); empty: the one the
    // environment names (http_proxy, https_proxy, all_proxy, no_proxy), if any.
    std::string proxy;
    // Given to the proxy alone, in answer to its challenge; never to a web site.
    SiteCredential proxyCredential;
    // A file of certificate authorities trusted besides the system's; empty: none.
    std::string caCertificateFile;
    // Off accepts any certificate: only ever at the user's explicit request.
    bool checkCertificates = true;
    // Every exchange is handed to it as it happens (a web archive); none: nothing is kept.
    // Bodies then come from the server with the codings the decoder below knows.
    std::shared_ptr<ExchangeRecorder> recorder;
};

} // namespace vorrabine
