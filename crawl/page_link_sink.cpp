#include "crawl/page_link_sink.h"

#include "crawl/link_tree.h"
#include "crawl/relative_reference.h"
#include "output/log.h"
#include "platform/url_escape.h"

#include <filesystem>

namespace vorrabine {

PageLinkSink::PageLinkSink(LinkTree& tree, LinkRecord& page, bool adjustLinks)
    : m_tree(tree)
    , m_page(page)
    , m_adjustLinks(adjustLinks)
    , m_fromCopy(page.hasFlags(LinkFlag::FromLocalCopy) && !page.hasFlags(LinkFlag::Resumed))
{
}

std::optional<std::string> PageLinkSink::foundLink(std::string_view url, uint32_t addFlags)
{
    if (m_skipBaseLink) {
        m_skipBaseLink = false;
        return std::nullopt;
    }
    std::optional<std::string> original;
    if (m_fromCopy)
        original = urlOfLocalReference(url);
    std::optional<ResolvedLink> resolved = m_tree.resolveFoundLink(m_page, original ? *original : url, addFlags);
    if (!resolved || !m_adjustLinks)
        return std::nullopt;
    LinkRecord& target = *resolved->record;
    if (target.hasFlags(LinkFlag::Excluded) || target.localPath().empty())
        return std::nullopt;
    // Only the name is escaped: the "#" before the link's own fragment stays one.
    const std::string& path = resolved->localPath;
    const std::size_t nameLength = path.size() - (resolved->fragment ? resolved->fragment->size() + 1 : 0);
    std::string reference = EscapeReference(RelativeReference(m_page.localPath(), path.substr(0, nameLength)));
    reference += path.substr(nameLength);
    return reference;
}

void PageLinkSink::foundTitle(std::string_view title)
{
    m_page.setTitle(title);
}

std::optional<std::string> PageLinkSink::foundBase(std::string_view href)
{
    if (m_fromCopy) {
        m_skipBaseLink = true;
        return std::nullopt;
    }
    m_page.setBaseHref(href);
    // The rewritten references lead from the saved page's own folder; a base element
    // pointing anywhere else would send a browser reading the copy astray.
    if (m_adjustLinks)
        return std::string("./");
    return std::nullopt;
}

void PageLinkSink::foundNoFollow()
{
    const std::string text = "'NoFollow' HTML tag prohibits Vorrabine from vorring links on page " + m_page.url() + ".";
    Log(text);
    m_page.setInfo(text);
    m_page.setNoFollow(true);
}

std::optional<std::string> PageLinkSink::urlOfLocalReference(std::string_view text) const
{
    // References written into copies are relative and never name a scheme.
    if (text.empty() || text.front() == '/' || text.find(':') != std::string_view::npos)
        return std::nullopt;
    const std::size_t hash = text.find('#');
    const std::string name = DecodeLocalReference(text.substr(0, hash));
    const std::filesystem::path folder = std::filesystem::path(m_page.localPath()).parent_path();
    std::optional<std::string> url = m_tree.index().urlOf((folder / name).lexically_normal().string());
    if (url && hash != std::string_view::npos)
        *url += text.substr(hash);
    return url;
}

std::string DecodeLocalReference(std::string_view reference)
{
    std::string text(reference);
    for (std::size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
        text.replace(at, 5, "&");
    return PercentDecodeAll(text);
}

std::string EscapeReference(std::string_view reference)
{
    return PercentEncodeUnsafe(reference, "'%?#:");
}

} // namespace vorrabine
