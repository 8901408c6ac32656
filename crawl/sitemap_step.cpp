/*
 * Marks pages listed in the site's sitemaps as unchanged when the sitemap dates them no later than
 * their stored copy and they still wait to be fetched. Reading stops as soon as the controller's
 * stop state leaves Running.
 */
#include "crawl/crawl_controller.h"
#include "crawl/download_step.h"
#include "crawl/sitemap_fetch.h"
#include "output/thread_status_table.h"

namespace vorrabine {

void DownloadStep::readSitemaps()
{
    SetThreadStatus("Reading sitemaps.");
    LinkTree& tree = m_controller.tree();
    (void)ReadSitemaps(
        m_connection, m_controller.requestHeaders(),
        [&](const SitemapEntry& entry) {
            const std::optional<ResolvedLink> link = tree.resolveFoundLink(m_record, entry.url);
            // Entries that do not resolve to a record, carry no date, or name the page now being
            // processed are passed over; the callback returns true for every entry.
            if (!link || !link->record || !entry.lastModified || link->record == &m_record)
                return true;
            // A page the sitemap dates no later than its whole copy is read from the copy.
            LinkRecord& page = *link->record;
            const std::optional<FileTime> copy = page.ifModifiedSince();
            // Equal dates count as unchanged; pages already past Pending keep their flags.
            if (copy && *entry.lastModified <= *copy && page.state() == LinkState::Pending)
                page.addFlags(LinkFlag::ListedUnchanged);
            return true;
        },
        [this] { return m_controller.stopState() != StopState::Running; });
}

} // namespace vorrabine
