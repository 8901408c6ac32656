#include "crawl/page_link_sink.h"

#include "crawl/link_tree.h"
#include "crawl/relative_reference.h"

namespace vorrabine {

PageLinkSink::PageLinkSink(LinkTree& tree, LinkRecord& page, bool adjustLinks)
    : m_tree(tree)
    , m_page(page)
    , m_adjustLinks(adjustLinks)
{
}

std::optional<std::string> PageLinkSink::foundLink(std::string_view url, uint32_t addFlags)
{
    std::optional<ResolvedLink> resolved = m_tree.resolveFoundLink(m_page, url, addFlags);
    if (!resolved || !m_adjustLinks)
        return std::nullopt;
    LinkRecord& target = *resolved->record;
    if (target.hasFlags(LinkFlag::Excluded) || target.localPath().empty())
        return std::nullopt;
    return EscapeReference(RelativeReference(m_page.localPath(), resolved->localPath));
}

void PageLinkSink::foundTitle(std::string_view title)
{
    m_page.setTitle(title);
}

void PageLinkSink::foundBase(std::string_view href)
{
    m_page.setBaseHref(href);
}

void PageLinkSink::foundNoFollow()
{
    m_page.setNoFollow(true);
}

std::string EscapeReference(std::string_view reference)
{
    std::string out;
    out.reserve(reference.size());
    bool inFragment = false;
    for (char c : reference) {
        inFragment = inFragment || c == '#';
        if (c == '%' && !inFragment)
            out += "%25";
        else
            out += c;
    }
    return out;
}

} // namespace vorrabine
