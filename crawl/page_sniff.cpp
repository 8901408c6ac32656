/*
 * Guesses whether a file is an HTML page, either from its first bytes or from its name.
 * LooksLikePage skips a byte-order mark and white space, treats an XML declaration specially, and
 * otherwise matches known page openings. NamedAsPage checks only the extension.
 */
#include "crawl/page_sniff.h"

#include "crawl/scan_ascii.h"

#include <array>

namespace vorrabine {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 6> PageStarts{"<!doctype html", "<html", "<head", "<body", "<!--", "<ht"};

constexpr std::string_view XmlDeclaration = "<?xml";

void skipSpace(std::string_view& text)
{
    while (!text.empty() && scan_ascii::isSpace(text.front()))
        text.remove_prefix(1);
}

} // namespace

bool LooksLikePage(std::string_view head)
{
    if (head.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        head.remove_prefix(ByteOrderMark.size());
    skipSpace(head);
    // An XHTML page begins with its XML declaration, and comments may follow it; other
    // XML (an SVG picture) is no page.
    if (scan_ascii::startsWithIgnoreCase(head, XmlDeclaration)) {
        // A declaration without "?>" in the sniffed bytes, or a comment left open, gives false
        // rather than a guess.
        const std::size_t end = head.find("?>");
        if (end == std::string_view::npos)
            return false;
        head.remove_prefix(end + 2);
        skipSpace(head);
        // Only comments may sit between the declaration and the doctype or html tag.
        while (head.substr(0, 4) == "<!--") {
            const std::size_t close = head.find("-->");
            if (close == std::string_view::npos)
                return false;
            head.remove_prefix(close + 3);
            skipSpace(head);
        }
        return scan_ascii::startsWithIgnoreCase(head, "<!doctype html")
            || scan_ascii::startsWithIgnoreCase(head, "<html");
    }
    for (const std::string_view start : PageStarts)
        if (scan_ascii::startsWithIgnoreCase(head, start))
            return true;
    return false;
}

bool NamedAsPage(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    // The last dot must come after the last slash: "docs.v2/readme" gives false, and "a/page.HTML"
    // gives ".HTML" and true.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return false;
    const std::string_view extension = path.substr(dot);
    return scan_ascii::equalsIgnoreCase(extension, ".html") || scan_ascii::equalsIgnoreCase(extension, ".htm")
        || scan_ascii::equalsIgnoreCase(extension, ".xhtml");
}

} // namespace vorrabine
