#pragma once

#include "crawl/link_sink.h"

#include <string>
#include <string_view>

namespace vorrabine {

class LinkRecord;
class LinkTree;

// Takes what the scanners find in one page, style sheet or movie: every URL becomes a
// record of the tree (new or known), and the reference written back into the copy is
// the target's local file relative to the page's own. A page read from its saved copy
// holds local references, not its links: those are read back as the URLs they stand for
// (see SiteIndex), and its rewritten base element is passed over.
class PageLinkSink : public LinkSink {
public:
    PageLinkSink(LinkTree& tree, LinkRecord& page, bool adjustLinks);

    std::optional<std::string> foundLink(std::string_view url, uint32_t addFlags) override;
    void foundTitle(std::string_view title) override;
    std::optional<std::string> foundBase(std::string_view href) override;
    void foundNoFollow() override;

private:
    // The URL a local reference of the saved copy stands for, with its "#fragment".
    std::optional<std::string> urlOfLocalReference(std::string_view text) const;

    LinkTree& m_tree;
    LinkRecord& m_page;
    bool m_adjustLinks;
    bool m_fromCopy;
    // The base element of a saved copy names the page's own folder: no link.
    bool m_skipBaseLink = false;
};

// A local name written as a reference in a page: bytes from 0x7F up, space, control
// bytes, quotes, "%", "?", "#", ":" and the other bytes unsafe in a URL become %XX escapes, so
// that a browser opening the copy from disk, whatever the page's character set, reaches
// the file's exact bytes.   "caf\xE9 1#.html" -> "caf%E9%201%23.html"
std::string EscapeReference(std::string_view reference);

// A reference read back from a saved copy as the file name a browser opens: every %XX
// escape becomes its byte and "&amp;" an "&".   "caf%C3%A9%201.html" -> "café 1.html"
std::string DecodeLocalReference(std::string_view reference);

} // namespace vorrabine
