// The crawl journal, as a hostile or damaged save folder may hold it: no crash, no record
// under an unknown parent, and no restored record whose local path leaves the save folder.
#include "crawl/crawl_context.h"
#include "crawl/crawl_journal_entries.h"
#include "crawl/crawl_journal_restore.h"
#include "crawl/crawl_stats.h"
#include "crawl/link_tree.h"
#include "crawl/local_path.h"
#include "crawl/update_tally.h"

#include <cstdlib>
#include <set>

using namespace vorrabine;

namespace {

// Set as the context's save folder and passed to the restore, so every local path made from the
// journal must begin with this root and a slash.
const std::string FuzzSaveRoot = "/fuzz/save";

// Recurses through every child, so the whole restored tree is checked; an empty path passes, and
// otherwise the rest after the root and slash must be a plain relative path, e.g.
// "/fuzz/save/a/b.html" leaves "a/b.html".
void checkLocalPaths(const LinkRecord& record)
{
    const std::string path = record.localPath();
    if (!path.empty()
        && (!path.starts_with(FuzzSaveRoot + "/") || !IsPlainRelativePath(path.substr(FuzzSaveRoot.size() + 1))))
        std::abort();
    for (std::size_t i = 0; i < record.childCount(); ++i)
        checkLocalPaths(*record.childRecord(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<JournalImage> image = ReadCrawlJournal(bytes);
    if (!image)
        return 0;
    // validBytes counts the part of the input the reader accepted, so it can never exceed the
    // input length.
    if (image->validBytes > size)
        std::abort();
    std::set<std::int32_t> known;
    for (const JournalRecord& record : image->records) {
        // The first record has no known parent and stands as the root; each later parentId must
        // name a record read earlier, so parents come before children.
        if (!known.empty() && !known.contains(record.parentId))
            std::abort();
        // insert's second member is false for a repeated id.
        if (!known.insert(record.id).second)
            std::abort();
        if (!record.relativePath.empty() && !IsPlainRelativePath(record.relativePath))
            std::abort();
    }
    // Each waiting index must point into records and at a record not yet done.
    for (const std::size_t index : image->waiting)
        if (index >= image->records.size() || image->records[index].done)
            std::abort();

    CrawlContext context;
    context.naming.saveFolder = FuzzSaveRoot;
    LinkTree tree(context);
    // A root URL the tree rejects ends the run without fault.
    if (!tree.setRoot(image->rootUrl))
        return 0;
    tree.registerRoot();
    CrawlStats stats;
    UpdateTally updates;
    (void)RestoreJournalImage(tree, stats, *image, FuzzSaveRoot, &updates);
    checkLocalPaths(tree.root());
    (void)updates.report(tree, FuzzSaveRoot, false);
    return 0;
}
