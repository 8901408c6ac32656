#pragma once

#include "crawl/link_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// The limits of one sitemap file, as the sitemaps protocol sets them.
inline constexpr std::size_t MaxSitemapUrls = 50000;
inline constexpr std::size_t MaxSitemapBytes = std::size_t{50} * 1024 * 1024;

// A page a sitemap lists, with the date of its last change when the sitemap gives one.
struct SitemapEntry {
    std::string url;
    std::optional<FileTime> lastModified;
};

// What one sitemap file holds: the pages of a URL set, or the sitemaps of an index.
struct SitemapContent {
    std::vector<SitemapEntry> pages;
    std::vector<std::string> sitemaps;
    // More than MaxSitemapUrls were listed: the rest was passed over.
    bool cut = false;
};

// Reads an XML sitemap or sitemap index (namespace prefixes, CDATA sections and character
// references allowed) or a text sitemap (one URL a line). Only http and https URLs are
// taken; anything else, and whatever is not a sitemap, gives nothing.
SitemapContent ParseSitemap(std::string_view text);

// The URLs of the "Sitemap:" lines of a robots.txt file, in their order (field names in
// any case, comments dropped).
std::vector<std::string> SitemapLinesOf(std::string_view robotsBody);

// A W3C date-time as sitemaps write it ("2024-03-07", "2024-03-07T10:15Z",
// "2024-03-07T10:15:30.5+01:00"); nothing for a malformed one.
std::optional<FileTime> ParseSitemapDate(std::string_view text);

// The bytes of a gzip stream (several members allowed), at most limit of them; nothing
// for a damaged stream or one that would grow past the limit.
std::optional<std::string> InflateGzip(std::string_view bytes, std::size_t limit);

// True when the bytes start as a gzip stream does.
bool LooksGzipped(std::string_view bytes);

} // namespace vorrabine
