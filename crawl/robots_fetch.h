#pragma once

#include "crawl/robots_cache.h"

#include <string>

namespace vorrabine {

class HttpConnection;

// Redirects of a robots.txt followed at most, in the standard reading.
inline constexpr int MaxRobotsRedirects = 5;

// Asks the connection's server for "/robots.txt" with the crawl's request headers. Only a
// 200 answer gives a file. The standard reading follows redirects (to another server too)
// and calls a 5xx answer unreachable; more redirects than the limit, or one without a usable
// destination, give no file. A request that got no answer at all (no connection, a time-out,
// a failed TLS handshake) gives its failure, in either reading.
RobotsAnswer FetchRobotsFile(HttpConnection& connection, const std::string& headers, RobotsReading reading);

} // namespace vorrabine
