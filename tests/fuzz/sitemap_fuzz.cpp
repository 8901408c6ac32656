// Sitemaps and robots.txt files as a hostile server may send them, plain or as gzip: no
// crash, no hang, and nothing taken that is not an http or https URL within the limits.
#include "crawl/sitemap_parse.h"

#include <cctype>
#include <cstdlib>

using namespace vorrabine;

namespace {

bool webUrl(const std::string& url)
{
    std::string scheme = url.substr(0, 8);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0;
}

void check(std::string_view text)
{
    const SitemapContent content = ParseSitemap(text);
    if (content.pages.size() + content.sitemaps.size() > MaxSitemapUrls)
        std::abort();
    for (const SitemapEntry& page : content.pages)
        if (!webUrl(page.url))
            std::abort();
    for (const std::string& sitemap : content.sitemaps)
        if (!webUrl(sitemap))
            std::abort();
    for (const std::string& line : SitemapLinesOf(text))
        if (!webUrl(line) || line.size() > text.size())
            std::abort();
    (void)ParseSitemapDate(text.substr(0, 64));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    // A small limit keeps a bomb quick; what comes out is read like any sitemap.
    if (const std::optional<std::string> unpacked = InflateGzip(text, 1 << 20)) {
        if (unpacked->size() > (1 << 20))
            std::abort();
        check(*unpacked);
    }
    return 0;
}
