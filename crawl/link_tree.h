#pragma once

#include "crawl/link_record.h"
#include "crawl/live_link_copies.h"
#include "crawl/page_link_store.h"
#include "crawl/page_references.h"
#include "crawl/partial_copies.h"
#include "crawl/redirect_memory.h"
#include "crawl/redirect_stubs.h"
#include "crawl/site_index.h"
#include "crawl/url_registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

struct CrawlContext;

// What a link found in a page resolved to: its record (new or known) and the local path
// to write into the page, with the link's own "#fragment" kept.
struct ResolvedLink {
    LinkRecord* record = nullptr;
    std::string localPath;
    std::optional<std::string> fragment; // the link's "#fragment", without the "#"
};

// The records of one crawl under their root, with the two lookup tables that keep every
// URL one record: the URL registry and the redirect memory. Links are resolved and
// registered from any worker; the tree is emptied and its root replaced only on the
// user-interface thread while no download runs.
class LinkTree {
public:
    explicit LinkTree(CrawlContext& context);
    ~LinkTree();
    LinkTree(const LinkTree&) = delete;
    LinkTree& operator=(const LinkTree&) = delete;

    LinkRecord& root() { return *m_root; }
    const LinkRecord& root() const { return *m_root; }
    CrawlContext& context() { return m_context; }

    // Empties the registry, the redirect memory and the stubs, then gives the root the URL; on
    // success every record below the root is deleted and the root shown expanded. False
    // when the URL is unusable (the tables stay emptied).
    [[nodiscard]] bool setRoot(std::string_view url);
    // Registers the root's URL (when a crawl starts from the root).
    void registerRoot();
    // Deletes every record below the root and empties the tables.
    void clear();

    // Resolves a URL text found in page against the page's URL (or against base, when
    // one is given: the page's base element) and registers it:
    //   "img/a.gif" on "http://h/d/p.html" -> the record of "http://h/d/img/a.gif".
    // A new record is added under the page, counted as pending, announced to the views
    // and checked against the filters; a known URL gives its existing record. Nothing for
    // an empty text, a text that is only a fragment, or a URL that is not http or https.
    // FoundLinkFlags::StyleSheet in addFlags names a new record's file as a style sheet's
    // when names are made for modern pages.
    std::optional<ResolvedLink> resolveFoundLink(LinkRecord& page, std::string_view text, std::uint32_t addFlags = 0,
                                                 std::string_view base = {});
    // The record's fetch of oldUrl was redirected to the record's current URL: links to
    // either URL now find the record, and links to oldUrl resolve to the new URL.
    void recordRedirect(std::string_view oldUrl, LinkRecord& record);
    // After the filters changed: every pending record is admitted again and put to the
    // filters afresh.
    void reevaluate();

    UrlRegistry& registry() { return m_registry; }
    RedirectMemory& redirects() { return m_redirects; }
    RedirectStubs& stubs() { return m_stubs; }
    SiteIndex& index() { return m_index; }
    PageReferences& references() { return m_references; }
    LiveLinkCopies& liveCopies() { return m_liveCopies; }
    PartialCopies& partials() { return m_partials; }
    PageLinkStore& pageLinks() { return m_pageLinks; }

private:
    void writeUrlLogLine(const LinkRecord& record) const;

    CrawlContext& m_context;
    std::unique_ptr<LinkRecord> m_root;
    UrlRegistry m_registry;
    RedirectMemory m_redirects;
    RedirectStubs m_stubs;
    SiteIndex m_index;
    PageReferences m_references;
    LiveLinkCopies m_liveCopies;
    PartialCopies m_partials;
    PageLinkStore m_pageLinks;
};

// The filter check run before a record is queued and again as its response arrives:
// a rejected record is marked excluded with the reason in its information text and
// stops counting as pending. The root record is never put to the filters. True when the
// record is not excluded.
bool ApplyFilterCheck(LinkRecord& record);

// A record left the pending ones (delta -1: processed or excluded) or came back (+1):
// the counts of its parent and every ancestor follow.
void AdjustAncestorPendingCounts(LinkRecord& record, int delta);

} // namespace vorrabine
