#pragma once

#include "crawl/link_sink.h"
#include "crawl/page_links.h"
#include "crawl/page_references.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrabine {

class LinkRecord;
class LinkTree;

// Takes what the scanners find in one page, style sheet or movie: every URL becomes a
// record of the tree (new or known), and the reference written back into the copy is
// the target's local file relative to the page's own. A page read from its saved copy
// holds local references, not its links: those are read back as the URLs they stand for
// (see SiteIndex), and its rewritten base element is passed over.
//
// For modern pages links resolve against the page's base element from where it stands
// on, a link to what will not be saved (excluded, or without a local name) is written as
// the target's URL, and every reference written is noted for the end of the crawl (see
// MakeOfflineLinksFinal).
class PageLinkSink : public LinkSink {
public:
    PageLinkSink(LinkTree& tree, LinkRecord& page, bool adjustLinks, bool modern = false);

    std::optional<std::string> foundLink(std::string_view url, uint32_t addFlags) override;
    void foundUnwrittenLink(std::string_view url, uint32_t addFlags) override;
    void foundTitle(std::string_view title) override;
    std::optional<std::string> foundBase(std::string_view href) override;
    void foundNoFollow() override;

    // The page has been read: the references noted replace those of its last reading.
    void commitReferences();

    // Tells whether a record not fetched yet will be refused by a rule known now (the
    // robots.txt of its server); a modern page then gets its URL at once.
    void setRefusal(std::function<bool(const LinkRecord&)> refused) { m_refused = std::move(refused); }
    // Notes into links what this scan finds, for the next crawl (see PageLinkStore).
    void recordInto(PageLinks& links) { m_recording = &links; }
    // Registers the links and notes the references that a scan of the page's unchanged copy
    // found before, as reading the copy again would; each link learns its target.
    void replay(PageLinks& links);

private:
    struct LocalReference {
        std::string url; // with the reference's "#fragment"
        std::string localPath;
    };
    // The URL a local reference of the saved copy stands for.
    std::optional<LocalReference> urlOfLocalReference(std::string_view text) const;
    void note(LinkRecord& target, std::optional<std::string_view> localPath, bool unwritten);
    // Adds a link handed to the resolver to the recording.
    void record(std::string_view text, uint32_t addFlags);

    LinkTree& m_tree;
    LinkRecord& m_page;
    bool m_adjustLinks;
    bool m_modern;
    bool m_fromCopy;
    // The base element of a saved copy names the page's own folder: no link.
    bool m_skipBaseLink = false;
    // The next link is not written into the copy as a reference.
    bool m_unwritten = false;
    // What links resolve against (modern pages): the base element once it has been read.
    std::string m_base;
    std::optional<std::string> m_nextBase;
    std::vector<WrittenReference> m_written;
    std::function<bool(const LinkRecord&)> m_refused;
    PageLinks* m_recording = nullptr;
};

// A URL written into a page as it stands: the bytes a page may not hold raw are escaped.
std::string AbsoluteReference(std::string_view url, const std::optional<std::string>& fragment);

// A local name written as a reference in a page: bytes from 0x7F up, space, control
// bytes, quotes, "%", "?", "#", ":" and the other bytes unsafe in a URL become %XX escapes, so
// that a browser opening the copy from disk, whatever the page's character set, reaches
// the file's exact bytes.   "caf\xE9 1#.html" -> "caf%E9%201%23.html"
std::string EscapeReference(std::string_view reference);

// A reference read back from a saved copy as the file name a browser opens: every %XX
// escape becomes its byte and "&amp;" an "&".   "caf%C3%A9%201.html" -> "café 1.html"
std::string DecodeLocalReference(std::string_view reference);

} // namespace vorrabine
