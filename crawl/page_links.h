#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

class LinkRecord;

// One link as the scanner of a page reported it: the text handed to the link resolver
// and what the saved copy holds for it.
struct FoundPageLink {
    enum class Written : std::uint8_t {
        Nothing, // the copy keeps no noted reference for it
        Url,     // the copy holds the target's URL
        File,    // the copy holds a local file, named by pathHash
    };

    std::string text;
    std::uint32_t addFlags = 0;
    std::uint32_t base = 0; // 1-based place in PageLinks::bases; 0 resolves against the page
    Written written = Written::Nothing;
    std::uint32_t pathHash = 0; // ReferencePathHash of the file written
    // The record the link resolved to in this crawl; not kept.
    LinkRecord* target = nullptr;
};

// What a page's scan found: enough to register its links and note its references again
// without reading the page, as long as its saved copy has not changed since.
struct PageLinks {
    std::string title;
    bool noFollow = false;
    std::vector<std::string> bases; // the base URLs in force, in page order
    std::vector<FoundPageLink> links;
};

// The text form kept in a save folder, one line per item, fields parted by tabs, tabs,
// line breaks and backslashes escaped:
//   T<TAB>PostgreSQL 15 Documentation
//   N                                        (a robots "nofollow" meta tag)
//   B<TAB>http://h/doc/                      (the base the next links resolve against)
//   L<TAB>10<TAB>F3a9c01d2<TAB>style.css     (flags in hex; written: -, U or F and the hash)
std::string WritePageLinks(const PageLinks& links);
// Nothing when any line is damaged: the page is then scanned again.
std::optional<PageLinks> ReadPageLinks(std::string_view text);

// The escaping of the text form, for the lines around it.
std::string EscapeLinkField(std::string_view text);
std::optional<std::string> UnescapeLinkField(std::string_view text);

} // namespace vorrabine
