/*
 * Builds the options each worker's session is given from the settings and the crawl's shared
 * cookie jar. Only the proxy credential needs decoding: one that cannot be decoded is logged and
 * dropped, so the proxy is asked without it.
 */
#include "crawl/session_setup.h"

#include "crawl/download_thread.h"
#include "crawl/settings.h"
#include "output/log.h"

namespace vorrabine {

SessionOptions CrawlSessionOptions(const Settings& settings, std::shared_ptr<CookieJar> cookies)
{
    SessionOptions options;
    options.agent = SessionAgent();
    options.cookies = std::move(cookies);
    options.proxy = settings.proxyServer;
    // An empty stored credential skips decoding, so nothing is logged for it.
    if (!settings.proxyCredential.empty()) {
        if (std::optional<SiteCredential> credential = DecodeCredential(settings.proxyCredential))
            options.proxyCredential = std::move(*credential);
        else
            Log("The stored proxy password cannot be read: the proxy is asked without one");
    }
    options.caCertificateFile = settings.caCertificateFile;
    options.checkCertificates = settings.checkCertificates;
    if (!options.checkCertificates)
        Log("Warning: certificates are not checked in this run: any server can pose as the sites crawled");
    return options;
}

} // namespace vorrabine
