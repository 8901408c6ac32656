#pragma once

#include "platform/site_credential.h"

#include <optional>
#include <string>

namespace vorrabine {

struct CrawlContext;
class LinkRecord;
struct Settings;

// The server a record is fetched from, as credentials are bound to it: scheme, host in
// lower case and port ("https://Example.org/a" gives "https://example.org:443").
std::string CredentialOrigin(const LinkRecord& record);

// The user name and password a request for record may answer a challenge with: only for
// the server the crawl's root was given for (a redirect to another host or scheme gets
// none). The root URL's own ("http://me:pw@host/") come first, then the settings' current
// credential (which the password prompt may just have changed). Since they answer only
// that server's challenge, records made before a credential was set get it as well.
[[nodiscard]] std::optional<SiteCredential> CredentialFor(const CrawlContext& context, const Settings& settings,
                                                          const LinkRecord& record);

} // namespace vorrabine
