#pragma once

#include "crawl/link_sink.h"

namespace vorrabine {

class LinkRecord;
class LinkTree;

// Takes what the scanners find in one page, style sheet or movie: every URL becomes a
// record of the tree (new or known), and the reference written back into the copy is
// the target's local file relative to the page's own.
class PageLinkSink : public LinkSink {
public:
    PageLinkSink(LinkTree& tree, LinkRecord& page, bool adjustLinks);

    std::optional<std::string> foundLink(std::string_view url, uint32_t addFlags) override;
    void foundTitle(std::string_view title) override;
    void foundBase(std::string_view href) override;
    void foundNoFollow() override;

private:
    LinkTree& m_tree;
    LinkRecord& m_page;
    bool m_adjustLinks;
};

// A relative reference as it may stand in a page: "%" is written "%25" so that a browser
// reading the saved page finds the file under its literal name.
std::string EscapeReference(std::string_view reference);

} // namespace vorrabine
