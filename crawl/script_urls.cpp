#include "crawl/script_urls.h"

#include "crawl/found_value.h"
#include "crawl/link_sink.h"
#include "crawl/scan_ascii.h"

#include <array>

namespace vorrabine {
namespace {

// Tried in this order: the first one that occurs anywhere in the rest of the text wins,
// even when another one occurs earlier.
constexpr std::array<std::string_view, 3> UrlStarts{"http://", "https://", "www."};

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
        (void)rewriteFoundUrl(sink, text.substr(at, end - at), FoundLinkFlags::None);
        from = end;
    }
}

} // namespace vorrabine
