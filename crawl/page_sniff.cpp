#include "crawl/page_sniff.h"

#include "crawl/scan_ascii.h"

#include <array>

namespace vorrabine {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 6> PageStarts{"<!doctype html", "<html", "<head", "<body", "<!--", "<ht"};

} // namespace

bool LooksLikePage(std::string_view head)
{
    if (head.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        head.remove_prefix(ByteOrderMark.size());
    while (!head.empty() && scan_ascii::isSpace(head.front()))
        head.remove_prefix(1);
    for (const std::string_view start : PageStarts)
        if (scan_ascii::startsWithIgnoreCase(head, start))
            return true;
    return false;
}

} // namespace vorrabine
