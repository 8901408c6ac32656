#include "crawl/link_tree.h"

#include "crawl/crawl_journal.h"

#include "crawl/crawl_context.h"
#include "crawl/filter_check.h"
#include "crawl/link_sink.h"
#include "crawl/local_path.h"
#include "crawl/scan_ascii.h"
#include "crawl/site_credentials.h"
#include "crawl/view_sink.h"
#include "output/log.h"
#include "platform/site_credential.h"
#include "platform/url_parse.h"

#include <cstdio>
#include <vector>

namespace vorrabine {

namespace {

constexpr std::string_view EscapedAmpersand = "&amp;";

std::string unescapeAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(EscapedAmpersand); at != std::string_view::npos;
         at = text.find(EscapedAmpersand, start)) {
        out.append(text.substr(start, at - start));
        out += '&';
        start = at + EscapedAmpersand.size();
    }
    out.append(text.substr(start));
    return out;
}

// A decoded URL may hold a line feed or a tab; in the URL log it would split the line
// or its two columns, so such bytes are written as %XX escapes there.
void appendForLog(std::string& line, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
}

// "mailto:a@b", "javascript:go()": a text that names a scheme other than http and https.
bool namesOtherScheme(std::string_view text)
{
    const std::optional<std::string_view> scheme = NamedScheme(text);
    return scheme && !scan_ascii::equalsIgnoreCase(*scheme, "http") && !scan_ascii::equalsIgnoreCase(*scheme, "https");
}

void notifyViews(const CrawlContext& context, ViewCode code, LinkRecord* record)
{
    if (context.views)
        context.views->notify(static_cast<int>(code), record);
}

// A link (not an embedded object) to a page named ".html" or ".htm" with a query
// ("list.html?page=2") leads to a page.
bool IsPageWithQuery(std::string_view object)
{
    const std::size_t query = object.find('?');
    if (query == std::string_view::npos || query + 1 == object.size())
        return false;
    const std::string_view path = object.substr(0, query);
    const auto endsWith = [path](std::string_view tail) {
        return path.size() >= tail.size() && scan_ascii::equalsIgnoreCase(path.substr(path.size() - tail.size()), tail);
    };
    return endsWith(".html") || endsWith(".htm");
}

} // namespace

LinkTree::LinkTree(CrawlContext& context) : m_context(context), m_root(std::make_unique<LinkRecord>(context))
{
    m_context.index = &m_index;
    m_context.partials = &m_partials;
}

LinkTree::~LinkTree()
{
    m_context.index = nullptr;
    m_context.partials = nullptr;
}

bool LinkTree::setRoot(std::string_view url)
{
    m_registry.clear();
    m_redirects.clear();
    m_stubs.clear();
    m_references.clear();
    m_context.urlCredential = UrlCredential(url).value_or(SiteCredential{});
    m_context.credentialOrigin.clear();
    if (!m_root->initialise(nullptr, url, 0))
        return false;
    m_context.credentialOrigin = CredentialOrigin(*m_root);
    m_root->removeAllChildren();
    m_root->setExpanded(true);
    return true;
}

void LinkTree::registerRoot()
{
    bool created = false;
    (void)m_registry.findOrRegister(
        m_root->url(), [this] { return m_root.get(); }, created);
    m_index.add(m_root->localPath(), m_root->url());
}

void LinkTree::clear()
{
    m_root->removeAllChildren();
    m_registry.clear();
    m_redirects.clear();
    m_stubs.clear();
    m_references.clear();
}

std::optional<ResolvedLink> LinkTree::resolveFoundLink(LinkRecord& page, std::string_view text, std::uint32_t addFlags,
                                                       std::string_view base)
{
    // A link to a place inside the same page has nothing to fetch.
    if (text.empty() || text.front() == '#')
        return std::nullopt;

    const std::string unescaped = unescapeAmpersands(text);
    CombineOptions options;
    options.noEncode = true;
    options.decode = true;
    const std::string against = base.empty() ? page.url() : std::string(base);
    std::optional<std::string> combined = CombineUrl(against, unescaped, options);
    if (!combined) {
        // Another scheme ("mailto:", "javascript:") is no link to fetch; anything else is
        // a link that is broken.
        if (!namesOtherScheme(unescaped))
            Log("Cannot resolve link '" + unescaped + "' on page " + page.url(), true);
        return std::nullopt;
    }
    std::string url = std::move(*combined);

    std::optional<std::string> fragment;
    if (const std::size_t hash = url.rfind('#'); hash != std::string::npos) {
        fragment = url.substr(hash + 1);
        url.erase(hash);
    } else if (const std::size_t written = unescaped.rfind('#'); written != std::string::npos) {
        // The combiner drops an empty fragment ("page.html#"); the rewritten link keeps it.
        fragment = unescaped.substr(written + 1);
    }
    if (m_context.naming.modernPages && !url.empty() && url.back() == '?')
        url.pop_back();
    if (auto destination = m_redirects.destinationOf(url))
        url = std::move(*destination);

    const auto resolvedTo = [&fragment](LinkRecord& record) {
        ResolvedLink resolved{&record, record.localPath(), fragment};
        if (fragment) {
            resolved.localPath += '#';
            resolved.localPath += *fragment;
        }
        return resolved;
    };
    // Most links of a site point at pages met before: those need no new record (and no
    // look at the disk for a local copy).
    if (LinkRecord* known = m_registry.find(url))
        return resolvedTo(*known);

    const bool styleSheet = (addFlags & FoundLinkFlags::StyleSheet) != 0;
    auto fresh = std::make_unique<LinkRecord>(m_context);
    if (!fresh->initialise(&page, url, addFlags & ~FoundLinkFlags::StyleSheet))
        return std::nullopt;
    // Named as what it will be, so that the pages that link to it need no mending later.
    if (m_context.naming.modernPages) {
        const bool page = !styleSheet && !fresh->hasFlags(LinkFlag::Embedded) && IsPageWithQuery(fresh->object());
        if (styleSheet || page)
            if (std::optional<std::string> path = PathThatOpensAs(fresh->localPath(), page ? "text/html" : "text/css"))
                fresh->setLocalPath(*path);
    }

    // Lookup, insertion into the tree and the URL log line are one step under the
    // registry lock, so two workers finding the same URL make one record.
    bool created = false;
    LinkRecord* record = m_registry.findOrRegister(
        fresh->url(),
        [&]() -> LinkRecord* {
            auto* added = static_cast<LinkRecord*>(page.addChild(std::move(fresh)));
            if (added) {
                writeUrlLogLine(*added);
                m_index.add(added->localPath(), added->url());
                if (m_context.journal)
                    m_context.journal->registered(*added);
            }
            return added;
        },
        created);
    if (!record)
        return std::nullopt;

    if (created) {
        if (!page.hasFlags(LinkFlag::Excluded))
            page.adjustPendingCount(1);
        notifyViews(m_context, ViewCode::RecordInserted, record);
        (void)ApplyFilterCheck(*record);
    }

    return resolvedTo(*record);
}

void LinkTree::recordRedirect(std::string_view oldUrl, LinkRecord& record)
{
    const std::string newUrl = record.url();
    m_registry.assign(newUrl, &record);
    m_redirects.remember(UrlRegistry::keyOf(oldUrl), newUrl);
    m_index.add(record.localPath(), newUrl);
}

void LinkTree::reevaluate()
{
    std::vector<LinkRecord*> todo{m_root.get()};
    while (!todo.empty()) {
        LinkRecord* record = todo.back();
        todo.pop_back();
        if (record->state() == LinkState::Pending) {
            if (record->hasFlags(LinkFlag::Excluded)) {
                record->clearFlags(LinkFlag::Excluded);
                record->setInfo({});
                AdjustAncestorPendingCounts(*record, 1);
            }
            (void)ApplyFilterCheck(*record);
        }
        for (std::size_t i = 0, count = record->childCount(); i < count; ++i)
            todo.push_back(record->childRecord(i));
    }
}

void LinkTree::writeUrlLogLine(const LinkRecord& record) const
{
    if (!m_context.urlLog)
        return;
    std::string line;
    appendForLog(line, record.url());
    line += '\t';
    line += record.localPath();
    m_context.urlLog(line);
}

bool ApplyFilterCheck(LinkRecord& record)
{
    if (record.hasFlags(LinkFlag::Excluded))
        return false;
    FilterCheck* filter = record.context().filter;
    if (!record.parent() || !filter)
        return true;
    std::string reason;
    if (filter->check(&record, reason)) {
        record.clearFlags(LinkFlag::Excluded);
        return true;
    }
    record.addFlags(LinkFlag::Excluded);
    record.setInfo(reason);
    AdjustAncestorPendingCounts(record, -1);
    return false;
}

void AdjustAncestorPendingCounts(LinkRecord& record, int delta)
{
    // A record's own count is the number of pending records below it; when it is
    // processed or excluded, one fewer is pending below each of its ancestors.
    if (LinkRecord* parent = record.parentRecord())
        parent->adjustPendingCount(delta);
}

} // namespace vorrabine
