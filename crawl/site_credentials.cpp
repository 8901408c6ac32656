#include "crawl/site_credentials.h"

#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "crawl/settings.h"

#include <algorithm>
#include <cctype>

namespace vorrabine {

std::string CredentialOrigin(const LinkRecord& record)
{
    const std::string url = record.url();
    std::string host = record.host();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    // The scheme is the URL up to its first colon, kept as written; only the host is lowered.
    return url.substr(0, url.find(':')) + "://" + host + ":" + std::to_string(record.port());
}

std::optional<SiteCredential> CredentialFor(const CrawlContext& context, const Settings& settings,
                                            const LinkRecord& record)
{
    if (context.credentialOrigin.empty() || CredentialOrigin(record) != context.credentialOrigin)
        return std::nullopt;
    if (!context.urlCredential.empty())
        return context.urlCredential;
    if (settings.credential.empty())
        return std::nullopt;
    return DecodeCredential(settings.credential);
}

} // namespace vorrabine
