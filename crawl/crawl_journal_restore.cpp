#include "crawl/crawl_journal_restore.h"

#include "crawl/crawl_stats.h"
#include "crawl/link_tree.h"
#include "crawl/update_tally.h"

#include <memory>
#include <unordered_map>

namespace vorrabine {
namespace {

// The record bits a journal may set: none that only a running transfer holds.
constexpr std::uint32_t KeptFlags = LinkFlag::Included | LinkFlag::BytesWritten | LinkFlag::FromLocalCopy
    | LinkFlag::Embedded | LinkFlag::Unchanged | LinkFlag::Excluded | LinkFlag::FlashParameter | LinkFlag::FromCache;

void markDone(LinkTree& tree, CrawlStats& stats, LinkRecord& record, const JournalRecord& kept,
              const std::string& saveRoot)
{
    if (!kept.movedTo.empty()) {
        const std::string oldUrl = record.url();
        if (record.setUrl(kept.movedTo))
            tree.recordRedirect(oldUrl, record);
    }
    if (!kept.relativePath.empty())
        record.setLocalPath(saveRoot + "/" + kept.relativePath);
    record.setFlags(kept.flags & KeptFlags);
    record.setKind(kept.kind);
    record.setBytesRead(kept.bytesRead);
    record.setContentLength(kept.contentLength);
    if (!kept.title.empty())
        record.setTitle(kept.title);
    record.setState(LinkState::Complete);
    // Counted as the crawl that finished it counted it: its bytes are those that came over
    // the network (a journal that did not keep them has the bytes read), and a copy the
    // server called current was skipped and brought none.
    if (record.hasFlags(LinkFlag::Unchanged))
        stats.countUnchanged();
    if (kept.networkBytes)
        stats.addRestoredBytes(*kept.networkBytes);
    else if (!record.hasFlags(LinkFlag::Unchanged))
        stats.addRestoredBytes(kept.bytesRead);
    stats.countCompleted(kept.kind == LinkKind::Binary);
}

} // namespace

std::vector<LinkRecord*> RestoreJournalImage(LinkTree& tree, CrawlStats& stats, const JournalImage& image,
                                             const std::string& saveRoot, UpdateTally* updates)
{
    if (updates)
        updates->begin(image.updatesCopy);
    if (image.records.empty())
        return {};
    stats.addRestoredBytes(image.earlierNetworkBytes);
    LinkRecord& root = tree.root();
    std::vector<LinkRecord*> made(image.records.size(), nullptr);
    made[0] = &root;
    if (image.records[0].done)
        markDone(tree, stats, root, image.records[0], saveRoot);

    // The parent ids were checked by the reader; a parent that could not be made takes
    // its children with it.
    std::unordered_map<std::int32_t, std::size_t> indexOf;
    for (std::size_t i = 0; i < image.records.size(); ++i)
        indexOf.emplace(image.records[i].id, i);
    for (std::size_t i = 1; i < image.records.size(); ++i) {
        const JournalRecord& kept = image.records[i];
        LinkRecord* parent = made[indexOf.at(kept.parentId)];
        if (!parent)
            continue;
        auto fresh = std::make_unique<LinkRecord>(tree.context());
        if (!fresh->initialise(parent, kept.url, kept.addFlags))
            continue;
        bool created = false;
        LinkRecord* record = tree.registry().findOrRegister(
            fresh->url(),
            [&]() -> LinkRecord* {
                auto* added = static_cast<LinkRecord*>(parent->addChild(std::move(fresh)));
                if (added)
                    tree.index().add(added->localPath(), added->url());
                return added;
            },
            created);
        if (!created)
            continue; // a URL the journal names twice is one record
        made[i] = record;
        if (!parent->hasFlags(LinkFlag::Excluded))
            parent->adjustPendingCount(1);
        if (kept.done) {
            markDone(tree, stats, *record, kept, saveRoot);
            AdjustAncestorPendingCounts(*record, -1);
        } else {
            (void)ApplyFilterCheck(*record);
        }
    }

    if (updates)
        for (std::size_t i = 0; i < image.records.size(); ++i)
            if (made[i] && image.records[i].updateOutcome)
                updates->note(*made[i], *image.records[i].updateOutcome);

    std::vector<LinkRecord*> waiting;
    for (const std::size_t index : image.waiting)
        if (made[index] && made[index]->state() != LinkState::Complete)
            waiting.push_back(made[index]);
    return waiting;
}

} // namespace vorrabine
