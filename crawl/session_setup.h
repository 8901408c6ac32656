#pragma once

#include "platform/session_options.h"

#include <memory>

namespace vorrabine {

class CookieJar;
struct Settings;

// What every worker's Internet session of a crawl is given: the program's agent, the
// crawl's cookies, the proxy and the proxy's credential, the certificate authorities and
// whether certificates are checked. Logs a warning when they are not.
[[nodiscard]] SessionOptions CrawlSessionOptions(const Settings& settings, std::shared_ptr<CookieJar> cookies);

} // namespace vorrabine
