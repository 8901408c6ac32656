/*
 * Turns each link a scanner reports in one page into a record of the link tree and, when links are
 * adjusted, into the reference text written back into the page's copy. foundLink does the work. It
 * maps a saved copy's local references back to URLs, optionally records the link into a PageLinks,
 * resolves it against the current base, and for modern pages notes each written reference in
 * m_written. commitReferences hands those notes to the tree once the page is read. foundBase and
 * foundUnwrittenLink set one-shot flags that the next foundLink call consumes. replay repeats the
 * resolving and noting from a recording instead of a scan.
 */
#include "crawl/page_link_sink.h"

#include "crawl/link_tree.h"
#include "crawl/relative_reference.h"
#include "output/log.h"
#include "platform/url_escape.h"
#include "platform/url_parse.h"

#include <filesystem>
#include <utility>

namespace vorrabine {

PageLinkSink::PageLinkSink(LinkTree& tree, LinkRecord& page, bool adjustLinks, bool modern)
    : m_tree(tree),
      m_page(page),
      m_adjustLinks(adjustLinks),
      m_modern(modern),
      m_fromCopy(page.hasFlags(LinkFlag::FromLocalCopy) && !page.hasFlags(LinkFlag::Resumed))
{
}

std::optional<std::string> PageLinkSink::foundLink(std::string_view url, uint32_t addFlags)
{
    // The flag is taken and cleared before any early return, so it applies to exactly this one
    // call.
    const bool unwritten = std::exchange(m_unwritten, false);
    // Set by foundBase on a copy: the rewritten base element's link is dropped whole, neither
    // recorded nor resolved.
    if (m_skipBaseLink) {
        m_skipBaseLink = false;
        return std::nullopt;
    }
    std::optional<LocalReference> original;
    if (m_fromCopy)
        original = urlOfLocalReference(url);
    // A reference that names no file the index knows is resolved as the text it is.
    const std::string_view text = original ? std::string_view(original->url) : url;
    if (m_recording)
        record(text, addFlags);
    std::optional<ResolvedLink> resolved = m_tree.resolveFoundLink(m_page, text, addFlags, m_base);
    // record has just pushed this link, so back() is it; a link that resolves to nothing keeps no
    // target.
    if (m_recording && resolved)
        m_recording->links.back().target = resolved->record;
    // The base element's own value resolves against the page; the links after it against it.
    if (m_nextBase) {
        // The swap comes after resolving, so the base element's own link still resolved against
        // the old base.
        m_base = std::move(*m_nextBase);
        m_nextBase.reset();
    }
    if (!resolved || !m_adjustLinks)
        return std::nullopt;
    LinkRecord& target = *resolved->record;
    // A copy read back is not written again: its references are noted as they stand.
    if (m_fromCopy)
        note(target, original ? std::optional<std::string_view>(original->localPath) : std::nullopt, unwritten);
    // On modern pages a target that has already failed, or that a rule known now will
    // refuse, is written as its URL at once, so that the end of the crawl need not write
    // the page again.
    const bool failing = m_modern && !m_fromCopy
        && (target.state() == LinkState::Failed
            || (target.state() == LinkState::Pending && m_refused && m_refused(target)));
    // An excluded target, or one without a local path, will not be saved, so no file reference can
    // lead to it.
    if (target.hasFlags(LinkFlag::Excluded) || target.localPath().empty() || failing) {
        // Older pages and copies get no rewritten text for such links.
        if (!m_modern || m_fromCopy)
            return std::nullopt;
        note(target, std::nullopt, unwritten);
        // The URL and the link's fragment are escaped separately and joined by an unescaped "#".
        return AbsoluteReference(target.url(), resolved->fragment);
    }
    // Only the name is escaped: the "#" before the link's own fragment stays one.
    const std::string& path = resolved->localPath;
    // For localPath "site/a.html#top" with fragment "top": 15 - (3 + 1) = 11, so name is
    // "site/a.html" and "#top" is appended unescaped.
    const std::size_t nameLength = path.size() - (resolved->fragment ? resolved->fragment->size() + 1 : 0);
    const std::string name = path.substr(0, nameLength);
    // The reference leads from the page's own file to the target's file, then is escaped byte by
    // byte.
    std::string reference = EscapeReference(RelativeReference(m_page.localPath(), name));
    reference += path.substr(nameLength);
    // A copy's reference was already noted above, with the path the copy itself holds.
    if (!m_fromCopy)
        note(target, name, unwritten);
    return reference;
}

void PageLinkSink::foundUnwrittenLink(std::string_view url, uint32_t addFlags)
{
    // The flag makes foundLink register and record the link but skip noting it; the rewritten text
    // is thrown away.
    m_unwritten = true;
    (void)foundLink(url, addFlags);
}

void PageLinkSink::note(LinkRecord& target, std::optional<std::string_view> localPath, bool unwritten)
{
    // Only modern pages note references, and links the copy does not carry as references are never
    // noted.
    if (!m_modern || unwritten)
        return;
    // A reference written as a URL is noted with hash 0; one written as a file carries
    // ReferencePathHash of its local path.
    m_written.push_back({&target, localPath ? ReferencePathHash(*localPath) : 0});
    if (m_recording && !m_recording->links.empty()) {
        // This is the link that the same foundLink call has just recorded.
        FoundPageLink& link = m_recording->links.back();
        link.written = localPath ? FoundPageLink::Written::File : FoundPageLink::Written::Url;
        link.pathHash = m_written.back().pathHash;
    }
}

void PageLinkSink::record(std::string_view text, uint32_t addFlags)
{
    std::vector<std::string>& bases = m_recording->bases;
    // A base is stored once for each run of links sharing it; link.base is its 1-based index, 0
    // meaning no base. With bases empty and m_base set, the base is pushed and link.base becomes
    // 1.
    if (!m_base.empty() && (bases.empty() || bases.back() != m_base))
        bases.push_back(m_base);
    FoundPageLink link;
    link.text = text;
    link.addFlags = addFlags;
    link.base = m_base.empty() ? 0 : static_cast<std::uint32_t>(bases.size());
    m_recording->links.push_back(std::move(link));
}

void PageLinkSink::replay(PageLinks& links)
{
    if (!links.title.empty())
        m_page.setTitle(links.title);
    for (FoundPageLink& link : links.links) {
        const std::string_view base =
            link.base == 0 || link.base > links.bases.size() ? std::string_view() : links.bases[link.base - 1];
        const std::optional<ResolvedLink> resolved = m_tree.resolveFoundLink(m_page, link.text, link.addFlags, base);
        link.target = resolved ? resolved->record : nullptr;
        // Links recorded as Written::Nothing are registered in the tree but, as in foundLink, not
        // noted.
        if (!resolved || !m_adjustLinks || !m_modern || link.written == FoundPageLink::Written::Nothing)
            continue;
        m_written.push_back({resolved->record, link.written == FoundPageLink::Written::File ? link.pathHash : 0});
    }
    if (links.noFollow)
        foundNoFollow();
}

void PageLinkSink::commitReferences()
{
    // The noted references replace the page's earlier ones; m_written is cleared either way, so
    // the next reading starts empty.
    if (m_modern && m_adjustLinks)
        m_tree.references().replace(m_page, std::move(m_written));
    m_written.clear();
}

void PageLinkSink::foundTitle(std::string_view title)
{
    m_page.setTitle(title);
    if (m_recording)
        m_recording->title = title;
}

std::optional<std::string> PageLinkSink::foundBase(std::string_view href)
{
    if (m_fromCopy) {
        // A copy's base element was rewritten when it was saved; the flag drops the link that
        // follows.
        m_skipBaseLink = true;
        return std::nullopt;
    }
    m_page.setBaseHref(href);
    // The base element's own link is written as the answer below, not as a reference.
    m_unwritten = true;
    if (m_modern) {
        CombineOptions options;
        options.decode = true;
        // When combining fails, links keep resolving against the earlier base.
        if (std::optional<std::string> base = CombineUrl(m_page.url(), href, options))
            m_nextBase = std::move(*base);
    }
    // The rewritten references lead from the saved page's own folder; a base element
    // pointing anywhere else would send a browser reading the copy astray.
    if (m_adjustLinks)
        return std::string("./");
    return std::nullopt;
}

void PageLinkSink::foundNoFollow()
{
    if (m_recording)
        m_recording->noFollow = true;
    const std::string text = "'NoFollow' HTML tag prohibits Vorrabine from vorring links on page " + m_page.url() + ".";
    Log(text);
    m_page.setInfo(text);
    m_page.setNoFollow(true);
}

std::optional<PageLinkSink::LocalReference> PageLinkSink::urlOfLocalReference(std::string_view text) const
{
    // References written into copies are relative and never name a scheme.
    if (text.empty() || text.front() == '/' || text.find(':') != std::string_view::npos)
        return std::nullopt;
    // Only the part before "#" names the file; the fragment is added back to the URL found.
    const std::size_t hash = text.find('#');
    const std::string name = DecodeLocalReference(text.substr(0, hash));
    const std::filesystem::path folder = std::filesystem::path(m_page.localPath()).parent_path();
    // With folder "site/d" and name "../b.html", the path normalizes to "site/b.html", the form
    // the index is looked up by.
    std::string localPath = (folder / name).lexically_normal().string();
    // A file the index does not know gives nothing, and the caller resolves the text as written.
    std::optional<std::string> url = m_tree.index().urlOf(localPath);
    if (!url)
        return std::nullopt;
    if (hash != std::string_view::npos)
        *url += text.substr(hash);
    return LocalReference{std::move(*url), std::move(localPath)};
}

std::string AbsoluteReference(std::string_view url, const std::optional<std::string>& fragment)
{
    // Called with "'" as well, the apostrophe is escaped too, so the reference can sit inside a
    // single-quoted attribute.
    std::string reference = PercentEncodeUnsafe(url, "'");
    if (fragment) {
        reference += '#';
        reference += PercentEncodeUnsafe(*fragment, "'");
    }
    return reference;
}

std::string DecodeLocalReference(std::string_view reference)
{
    std::string text(reference);
    // The search resumes one byte past the "&" just written, so "&amp;amp;" becomes "&amp;": one
    // level of decoding.
    for (std::size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
        text.replace(at, 5, "&");
    // Entity decoding comes first; percent escapes are then decoded into the file name's raw
    // bytes.
    return PercentDecodeAll(text);
}

std::string EscapeReference(std::string_view reference)
{
    // Escaping "%" keeps a literal percent in a name from being read as an escape. "?" and "#"
    // would start a query or fragment, and ":" could make the first part read as a scheme.
    return PercentEncodeUnsafe(reference, "'%?#:");
}

} // namespace vorrabine
