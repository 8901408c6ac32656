#include "crawl/script_urls.h"

#include "crawl/found_value.h"
#include "crawl/link_sink.h"
#include "crawl/scan_ascii.h"

#include <algorithm>
#include <array>

namespace vorrabine {
namespace {

// Tried in this order: the first one that occurs anywhere in the rest of the text wins,
// even when another one occurs earlier.
constexpr std::array<std::string_view, 3> UrlStarts{"http://", "https://", "www."};

// Scheme and host compare without case, the rest of a URL does not: only the part before
// the path is lowered. "HTTP://Example.com/A.html" -> "http://example.com/A.html".
std::string lowerSchemeAndHost(std::string_view url)
{
    std::string out(url);
    const std::size_t schemeEnd = url.find("://");
    const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    for (std::size_t i = 0; i < hostEnd; ++i)
        out[i] = scan_ascii::lower(out[i]);
    return out;
}

} // namespace

void scanScriptUrls(std::string_view scriptText, LinkSink& sink, std::string& lowerBuffer)
{
    scan_ascii::assignLower(lowerBuffer, scriptText);
    const std::string_view text = lowerBuffer;
    char delimiter = '"';
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t at = std::string_view::npos;
        for (const std::string_view start : UrlStarts) {
            at = text.find(start, from);
            if (at != std::string_view::npos)
                break;
        }
        if (at == std::string_view::npos)
            return;
        if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\''))
            delimiter = text[at - 1];
        const std::size_t end = text.find(delimiter, at);
        if (end == std::string_view::npos)
            return;
        const std::string url = lowerSchemeAndHost(scriptText.substr(at, end - at));
        sink.foundUnwrittenLink(url, FoundLinkFlags::None);
        from = end;
    }
}

} // namespace vorrabine
