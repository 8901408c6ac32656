#pragma once

#include "crawl/sitemap_parse.h"

#include <cstddef>
#include <functional>
#include <string>

namespace vorrabine {

class HttpConnection;

// Page URLs taken from the sitemaps of one crawl at most.
inline constexpr std::size_t MaxSitemapUrlsPerCrawl = 1000000;
// Sitemap files read for one crawl at most (an index names up to 50,000 of them).
inline constexpr std::size_t MaxSitemapFiles = 1000;

struct SitemapReading {
    std::size_t files = 0; // sitemap files read
    std::size_t pages = 0; // page URLs handed on
};

// Reads the sitemaps of the connection's server: those the "Sitemap:" lines of its
// robots.txt name, else "/sitemap.xml". Indexes are followed, gzip files unpacked, and
// each page URL listed is handed to found until it answers false or the crawl's limit is
// reached. Only sitemaps on the connection's own server are read, and only pages there are
// handed on, as the sitemaps protocol allows. A sitemap that cannot be read is logged and
// passed over; stop is asked between files.
SitemapReading ReadSitemaps(HttpConnection& connection, const std::string& headers,
                            const std::function<bool(const SitemapEntry&)>& found, const std::function<bool()>& stop);

} // namespace vorrabine
