/*
 * Tests the crawl journal along its whole path: CrawlJournal appends entries as links are queued
 * and done, ReadCrawlJournal turns the bytes into a JournalImage, and RestoreJournalImage rebuilds
 * the tree, statistics, update tally and waiting list from it. startCrawl and ContinuedCrawl set
 * up the two ends of that path over the same root and save folder. JournalWriting records one
 * fixed sequence and checks reading it, tearing or damaging its last entry, and restoring it.
 * Hand-built journals check byte counting, update outcomes, compaction and the rejection of
 * entries the reader cannot trust, and CrawlJournalRun runs real crawls over a journal written as
 * if a crawl had been killed.
 */
#include "crawl/crawl_journal.h"
#include "crawl/crawl_journal_restore.h"
#include "crawl/crawl_stats.h"
#include "crawl/link_tree.h"
#include "crawl/update_tally.h"
#include "tests/crawl/crawl_fixture.h"
#include "tests/support/eventually.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// The host h is why relative paths in these tests begin with "h/", as in "h/index.html".
const std::string RootUrl = "http://h/";

// image.waiting holds indices into image.records; this maps them to URLs in the order the image
// keeps them, which the tests compare with queue order.
std::vector<std::string> waitingUrls(const JournalImage& image)
{
    std::vector<std::string> urls;
    for (const std::size_t index : image.waiting)
        urls.push_back(image.records[index].url);
    return urls;
}

// The start of a crawl of http://h/ into saveRoot: the root registered, the journal begun
// and the root queued.
void startCrawl(CrawlContext& context, LinkTree& tree, CrawlJournal& journal, const std::string& saveRoot)
{
    // The save folder is set before the root is registered; restored records are expected at
    // saveRoot + "/h/...".
    context.naming.saveFolder = saveRoot;
    ASSERT_TRUE(tree.setRoot(RootUrl));
    tree.registerRoot();
    // The journal begins with an image of a tree holding only the root and no waiting links; the
    // assertion returns only from this helper, so callers check HasFatalFailure.
    ASSERT_TRUE(journal.start(saveRoot, RootUrl, CompactJournalEntries(tree.root(), {}, saveRoot, false)));
    context.journal = &journal;
    // Queued without the flag that puts a link at the head, like the ordinary links below.
    journal.queued(tree.root(), false);
}

// A crawl of the same root into the same save folder, continued from a journal's image.
struct ContinuedCrawl {
    // gtest's fatal assertions cannot be used in a constructor, so setRoot is checked with
    // EXPECT_TRUE; RestoreJournalImage fills tree, stats and updates and returns the records still
    // waiting.
    ContinuedCrawl(const JournalImage& image, const std::string& saveRoot)
    {
        context.naming.saveFolder = saveRoot;
        EXPECT_TRUE(tree.setRoot(RootUrl));
        tree.registerRoot();
        waiting = RestoreJournalImage(tree, stats, image, saveRoot, &updates);
    }

    CrawlContext context;
    // Members initialise in declaration order, so context must stay above tree, which keeps a
    // reference to it.
    LinkTree tree{context};
    CrawlStats stats;
    UpdateTally updates;
    std::vector<LinkRecord*> waiting;
};

// A crawl of http://h/ written down as it would run: the root read and queued first, then
// three links found on it, queued (the image at the head), and one of them read.
class JournalWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        startCrawl(context, tree, journal, saveRoot);
        // startCrawl's ASSERTs return only from startCrawl, so a failure there must stop SetUp
        // here too.
        if (HasFatalFailure())
            return;
        // Three links resolved from the root page; b.png carries Embedded, which the restore tests
        // expect back.
        LinkRecord* a = found("a.html");
        LinkRecord* b = found("b.png", LinkFlag::Embedded);
        LinkRecord* c = found("c.html");
        tree.root().setTitle("Home");
        tree.root().setKind(LinkKind::Html);
        tree.root().setState(LinkState::Complete);
        // Queue order a, b, c, with b.png queued at the head (true); the root's done entry only
        // follows them.
        journal.queued(*a, false);
        journal.queued(*b, true);
        journal.queued(*c, false);
        journal.done(tree.root(), 0);
        a->setKind(LinkKind::Html);
        a->setBytesRead(321);
        a->setState(LinkState::Complete);
        // Taken before a's done entry, so beforeLastEntry is where the last entry begins; the
        // torn-entry test cuts and flips bytes from there.
        beforeLastEntry = fileSize();
        // 321 bytes read but 123 over the network; the image and the restored statistics must keep
        // the two apart.
        journal.done(*a, 123); // compressed on the way
        journal.close();
        context.journal = nullptr;
        bytes = readFile(CrawlJournal::pathFor(saveRoot, RootUrl));
    }

    LinkRecord* found(const std::string& text, std::uint32_t flags = 0)
    {
        const std::optional<ResolvedLink> link = tree.resolveFoundLink(tree.root(), text, flags);
        EXPECT_TRUE(link);
        return link ? link->record : nullptr;
    }

    // Flushes first so the file size includes entries still buffered by the journal.
    std::size_t fileSize()
    {
        journal.flush();
        return static_cast<std::size_t>(fs::file_size(CrawlJournal::pathFor(saveRoot, RootUrl)));
    }

    TempDir folder;
    const std::string saveRoot = folder.str();
    CrawlContext context;
    LinkTree tree{context};
    CrawlJournal journal;
    std::size_t beforeLastEntry = 0;
    std::string bytes;
};

TEST_F(JournalWriting, ReadsBackTheRecordsTheirStatesAndTheQueueOrder)
{
    const std::optional<JournalImage> image = ReadCrawlJournal(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rootUrl, RootUrl);
    EXPECT_EQ(image->saveRoot, saveRoot);
    EXPECT_EQ(image->validBytes, bytes.size());
    // Records in registration order: root, a.html, b.png, c.html.
    ASSERT_EQ(image->records.size(), 4u);
    const JournalRecord& root = image->records[0];
    EXPECT_EQ(root.url, RootUrl);
    EXPECT_TRUE(root.done);
    EXPECT_EQ(root.title, "Home");
    EXPECT_EQ(root.relativePath, "h/index.html");
    const JournalRecord& a = image->records[1];
    EXPECT_EQ(a.url, "http://h/a.html");
    EXPECT_EQ(a.parentId, root.id);
    EXPECT_TRUE(a.done);
    EXPECT_EQ(a.bytesRead, 321u);
    EXPECT_EQ(a.networkBytes, 123u);
    EXPECT_EQ(a.kind, LinkKind::Html);
    EXPECT_EQ(image->records[2].addFlags, LinkFlag::Embedded);
    EXPECT_FALSE(image->records[2].done);
    // a.html is done and so not waiting; b.png stays ahead of c.html.
    EXPECT_EQ(waitingUrls(*image), (std::vector<std::string>{"http://h/b.png", "http://h/c.html"}));
}

// A crash in the middle of the last write leaves any prefix of it: the entry is dropped
// and everything before it stands. A flipped byte fails the checksum the same way.
TEST_F(JournalWriting, ATornOrDamagedLastEntryIsDroppedAndTheRestStands)
{
    // Each cut from beforeLastEntry up to one short of the end leaves a prefix of the last entry;
    // cut == beforeLastEntry is the clean case with none of it.
    ASSERT_LT(beforeLastEntry, bytes.size());
    std::vector<std::string> damaged;
    for (std::size_t cut = beforeLastEntry; cut < bytes.size(); ++cut)
        damaged.push_back(bytes.substr(0, cut));
    // Four bytes inside the last entry, the final byte among them, each have one bit toggled by
    // XOR 0x20.
    for (std::size_t at : {beforeLastEntry + 2, beforeLastEntry + 5, beforeLastEntry + 12, bytes.size() - 1}) {
        damaged.push_back(bytes);
        damaged.back()[at] = static_cast<char>(damaged.back()[at] ^ 0x20);
    }
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.size());
        const std::optional<JournalImage> image = ReadCrawlJournal(text);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->validBytes, beforeLastEntry);
        ASSERT_EQ(image->records.size(), 4u);
        EXPECT_TRUE(image->records[0].done);
        // With a's done entry lost, a.html is waiting again; b.png still comes first because its
        // queued entry put it at the head.
        EXPECT_FALSE(image->records[1].done) << "its done entry was torn";
        EXPECT_EQ(waitingUrls(*image),
                  (std::vector<std::string>{"http://h/b.png", "http://h/a.html", "http://h/c.html"}));
    }
}

TEST_F(JournalWriting, RestoresTheTreeTheStatisticsAndTheWaitingLinks)
{
    const std::optional<JournalImage> image = ReadCrawlJournal(bytes);
    ASSERT_TRUE(image);
    ContinuedCrawl continued(*image, saveRoot);
    LinkTree& fresh = continued.tree;
    const CrawlStats& stats = continued.stats;
    const std::vector<LinkRecord*>& waiting = continued.waiting;

    // The root's three children are rebuilt from their registered entries.
    ASSERT_EQ(fresh.root().childCount(), 3u);
    EXPECT_EQ(fresh.root().state(), LinkState::Complete);
    EXPECT_EQ(fresh.root().title(), "Home");
    LinkRecord* a = fresh.registry().find("http://h/a.html");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->state(), LinkState::Complete);
    // The local path is the record's relative path "h/a.html" under the save folder.
    EXPECT_EQ(a->localPath(), saveRoot + "/h/a.html");
    // Two done records, the root and a.html; b.png and c.html were only queued.
    EXPECT_EQ(stats.completed(), 2);
    // Root 0 plus a.html 123 gives 123, not the 321 read.
    EXPECT_EQ(stats.bytes(), 123u) << "what came over the network, not what was read";
    EXPECT_EQ(a->bytesRead(), 321u);
    EXPECT_EQ(fresh.root().pendingCount(), 2) << "b.png and c.html are left";
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0]->url(), "http://h/b.png");
    EXPECT_TRUE(waiting[0]->hasFlags(LinkFlag::Embedded));
    EXPECT_EQ(waiting[1]->url(), "http://h/c.html");
    EXPECT_EQ(waiting[1]->state(), LinkState::Pending);
}

// A copy the server called current was skipped, not downloaded: a continued crawl counts it
// so, and its size is no part of the bytes downloaded.
TEST(JournalRestore, CountsAnUnchangedCopyAsSkippedWithoutItsBytes)
{
    TempDir folder;
    const std::string saveRoot = folder.str();
    CrawlContext context;
    LinkTree tree(context);
    CrawlJournal journal;
    startCrawl(context, tree, journal, saveRoot);
    if (HasFatalFailure())
        return;
    const std::optional<ResolvedLink> a = tree.resolveFoundLink(tree.root(), "a.html", 0);
    const std::optional<ResolvedLink> b = tree.resolveFoundLink(tree.root(), "b.html", 0);
    ASSERT_TRUE(a && b);
    tree.root().setKind(LinkKind::Html);
    tree.root().setState(LinkState::Complete);
    journal.done(tree.root(), 0);
    // a.html is a copy the server called current: 5000 bytes read, Unchanged, 0 over the network;
    // b.html was downloaded, 70 and 70.
    for (const auto& [record, unchanged] : {std::pair{a->record, true}, std::pair{b->record, false}}) {
        journal.queued(*record, false);
        record->setKind(LinkKind::Html);
        record->setBytesRead(unchanged ? 5000 : 70);
        if (unchanged)
            record->addFlags(LinkFlag::Unchanged);
        record->setState(LinkState::Complete);
        journal.done(*record, unchanged ? 0 : 70);
    }
    journal.close();
    context.journal = nullptr;

    const std::optional<JournalImage> image = ReadCrawlJournal(readFile(CrawlJournal::pathFor(saveRoot, RootUrl)));
    ASSERT_TRUE(image);
    ContinuedCrawl continued(*image, saveRoot);
    const CrawlStats& stats = continued.stats;
    // Root, a.html and b.html are all done, and one of them, a.html, was skipped as unchanged.
    EXPECT_EQ(stats.completed(), 3);
    EXPECT_EQ(stats.unchanged(), 1);
    EXPECT_EQ(stats.bytes(), 70u) << "only b.html came over the network";
    const LinkRecord* restored = continued.tree.registry().find("http://h/a.html");
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->hasFlags(LinkFlag::Unchanged));
    EXPECT_EQ(restored->bytesRead(), 5000u) << "the copy's size still shows in the views";
}

// A journal made by hand, entry by entry.
std::string journalOf(const std::vector<std::string>& payloads)
{
    // Each payload is framed as the journal frames its entries, so the reader sees a journal
    // written entry by entry.
    std::string out;
    for (const std::string& payload : payloads)
        out += FrameJournalEntry(payload);
    return out;
}

// The bytes a continued crawl counts for its earlier part are those that came over the
// network: as each record's done entry says, as a compacted journal sums them up, or, in a
// journal that kept none, the bytes read.
TEST(JournalRestore, CountsTheBytesThatCameOverTheNetwork)
{
    namespace entry = journal_entry;
    const std::string read = entry::done(2, LinkFlag::Included, LinkKind::Html, 321, 321, {}, "h/a.html", {}, 123);
    // Dropping the last 8 bytes of the done payload removes its network byte count; the reader
    // then counts the 321 bytes read.
    const std::string unkept = read.substr(0, read.size() - 8);
    const std::string start = entry::crawl(RootUrl, "/s");
    const std::string root = entry::registered(1, -1, 0, RootUrl);
    const std::string a = entry::registered(2, 1, 0, "http://h/a.html");
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::uint64_t bytes;
    };
    // Traced: 123 from the done entry; 321 read when it kept none; 1000 from the earlier sum plus
    // 0; and in the last case still 1000, not 1123, since the sum already holds what the repeated
    // done entry brought.
    const Case cases[] = {
        {"as the record brought them", {start, root, a, read}, 123},
        {"a journal that kept none", {start, root, a, unkept}, 321},
        {"a compacted journal",
         {start, entry::earlierBytes(1000), root, a,
          entry::done(2, LinkFlag::Included, LinkKind::Html, 321, 321, {}, "h/a.html", {}, 0)},
         1000},
        {"a done entry written again after compacting, whose bytes the sum holds",
         {start, entry::earlierBytes(1000), root, a,
          entry::done(2, LinkFlag::Included, LinkKind::Html, 321, 321, {}, "h/a.html", {}, 0), read},
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<JournalImage> image = ReadCrawlJournal(journalOf(c.entries));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->records.size(), 2u);
        ASSERT_TRUE(image->records[1].done);
        ContinuedCrawl continued(*image, "/s");
        // Each case restores against "/s", the save root its crawl entry names.
        EXPECT_EQ(continued.stats.bytes(), c.bytes);
    }

    // Compacting keeps the sum and gives the records none of their own.
    TempDir folder;
    CrawlContext context;
    LinkTree tree(context);
    context.naming.saveFolder = folder.str();
    ASSERT_TRUE(tree.setRoot(RootUrl));
    tree.registerRoot();
    tree.root().setState(LinkState::Complete);
    CrawlJournal journal;
    // The 777 passed to the compacted image comes back as earlierNetworkBytes, while the root's
    // own done record carries 0.
    ASSERT_TRUE(journal.start(folder.str(), RootUrl, CompactJournalEntries(tree.root(), {}, folder.str(), true, 777)));
    journal.close();
    const std::optional<JournalImage> compacted =
        ReadCrawlJournal(readFile(CrawlJournal::pathFor(folder.str(), RootUrl)));
    ASSERT_TRUE(compacted);
    EXPECT_EQ(compacted->earlierNetworkBytes, 777u);
    ASSERT_EQ(compacted->records.size(), 1u);
    EXPECT_EQ(compacted->records[0].networkBytes, 0u);
}

// An update crawl's journal says so and keeps what each step did to the earlier copy: the
// continued crawl's tally starts from there. A crawl that updates nothing starts none.
TEST(JournalRestore, AnUpdateCrawlGoesOnWithTheOutcomesOfItsEarlierPart)
{
    namespace entry = journal_entry;
    const std::vector<std::string> records = {
        entry::registered(1, -1, 0, RootUrl), entry::registered(2, 1, 0, "http://h/a.html"),
        entry::registered(3, 1, 0, "http://h/b.html"), entry::registered(4, 1, 0, "http://h/c.html")};
    std::vector<std::string> update = {entry::crawl(RootUrl, "/s"), entry::updatesCopy()};
    update.insert(update.end(), records.begin(), records.end());
    // Record 2 gets New then Changed, record 3 Gone; record 9 is not in the journal, and the last,
    // hand-framed outcome entry is one the reader must pass over, leaving record 4 without an
    // outcome.
    for (const std::string& more :
         {entry::updateOutcome(2, UpdateOutcome::New), entry::updateOutcome(2, UpdateOutcome::Changed),
          entry::updateOutcome(3, UpdateOutcome::Gone), entry::updateOutcome(9, UpdateOutcome::New),
          "O" + std::string("\x04\x00\x00\x00\x07", 5)})
        update.push_back(more);
    const std::optional<JournalImage> image = ReadCrawlJournal(journalOf(update));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->updatesCopy);
    ASSERT_EQ(image->records.size(), 4u);
    EXPECT_EQ(image->records[1].updateOutcome, UpdateOutcome::Changed) << "the last outcome counts";
    EXPECT_EQ(image->records[2].updateOutcome, UpdateOutcome::Gone);
    EXPECT_FALSE(image->records[3].updateOutcome) << "an outcome out of range is passed over";
    ContinuedCrawl continued(*image, "/s");
    ASSERT_TRUE(continued.updates.active());
    // From the restored tally: a.html changed (its New replaced), b.html gone, nothing added, and
    // record 9's outcome had no effect.
    const std::optional<UpdateReport> report = continued.updates.report(continued.tree, "/s", false);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->changed.size(), 1u);
    EXPECT_EQ(report->changed[0].url, "http://h/a.html");
    ASSERT_EQ(report->gone.size(), 1u);
    EXPECT_EQ(report->gone[0].url, "http://h/b.html");
    EXPECT_TRUE(report->added.empty());

    // The same records without the updatesCopy entry: a first crawl, whose restore leaves the
    // tally inactive.
    std::vector<std::string> first = {entry::crawl(RootUrl, "/s")};
    first.insert(first.end(), records.begin(), records.end());
    const std::optional<JournalImage> firstImage = ReadCrawlJournal(journalOf(first));
    ASSERT_TRUE(firstImage);
    ContinuedCrawl firstCrawl(*firstImage, "/s");
    EXPECT_FALSE(firstCrawl.updates.active());

    // Compacting an update crawl's journal keeps both.
    TempDir folder;
    // Passing &again.updates to the compacted image writes the update marker and each record's
    // outcome into the new journal.
    ContinuedCrawl again(*image, folder.str());
    CrawlJournal journal;
    ASSERT_TRUE(
        journal.start(folder.str(), RootUrl,
                      CompactJournalEntries(again.tree.root(), again.waiting, folder.str(), true, 0, &again.updates)));
    journal.close();
    const std::optional<JournalImage> compacted =
        ReadCrawlJournal(readFile(CrawlJournal::pathFor(folder.str(), RootUrl)));
    ASSERT_TRUE(compacted);
    EXPECT_TRUE(compacted->updatesCopy);
    ASSERT_EQ(compacted->records.size(), 4u);
    EXPECT_EQ(compacted->records[1].updateOutcome, UpdateOutcome::Changed);
    EXPECT_EQ(compacted->records[2].updateOutcome, UpdateOutcome::Gone);
}

// A running crawl whose journal is mostly entries that no longer count (links queued again
// and again) gets it rewritten from the tree as it stands. An entry appended while the
// image is written follows it in the new file.
TEST(JournalCompaction, ARunningJournalIsRewrittenOnceMostOfItNoLongerCounts)
{
    TempDir folder;
    const std::string saveRoot = folder.str();
    CrawlContext context;
    LinkTree tree(context);
    CrawlJournal journal;
    context.naming.saveFolder = saveRoot;
    ASSERT_TRUE(tree.setRoot(RootUrl));
    tree.registerRoot();
    context.journal = &journal;
    std::vector<LinkRecord*> waiting;
    LinkRecord* late = nullptr;
    CrawlJournal::Compaction compaction;
    // A minimum of 0 lets the size rule alone decide when to compact, however small the journal.
    compaction.minimumBytes = 0;
    compaction.waitingCount = [&waiting] { return waiting.size(); };
    // The image callback writes the tree with 500 earlier network bytes, then appends b.html's
    // done entry while the rewrite is in progress.
    compaction.image = [&](const CrawlJournal::EntrySink& sink) {
        CompactJournalEntries(tree.root(), waiting, saveRoot, true, 500)(sink);
        // A worker finishing a link while the image is written.
        late->setKind(LinkKind::Html);
        late->setState(LinkState::Complete);
        journal.done(*late, 77);
    };
    ASSERT_TRUE(journal.start(saveRoot, RootUrl, CompactJournalEntries(tree.root(), {}, saveRoot, false),
                              std::move(compaction)));
    tree.root().setKind(LinkKind::Html);
    tree.root().setState(LinkState::Complete);
    journal.done(tree.root(), 0);
    std::vector<LinkRecord*> found;
    for (const char* text : {"a.html", "b.html", "c.html"}) {
        const std::optional<ResolvedLink> link = tree.resolveFoundLink(tree.root(), text, 0);
        ASSERT_TRUE(link);
        found.push_back(link->record);
    }
    found[0]->setKind(LinkKind::Html);
    found[0]->setState(LinkState::Complete);
    journal.done(*found[0], 40);
    late = found[1];
    waiting = {found[2]};
    // 300 queued entries for c.html, of which only the latest counts, make most of the journal
    // obsolete.
    for (int again = 0; again < 300; ++again)
        journal.queued(*found[2], false);
    const std::size_t grown = journal.size();

    // The rewrite is not awaited directly; eventually polls until the journal shrinks below half
    // its grown size.
    ASSERT_TRUE(eventually([&] { return journal.size() < grown / 2; })) << "size stays " << journal.size();
    journal.close();
    context.journal = nullptr;
    const std::string bytes = readFile(CrawlJournal::pathFor(saveRoot, RootUrl));
    EXPECT_EQ(bytes.size(), journal.size());
    // No file with the .new suffix is left beside the journal once the rewrite is done.
    EXPECT_FALSE(fs::exists(CrawlJournal::pathFor(saveRoot, RootUrl) + ".new"));
    const std::optional<JournalImage> image = ReadCrawlJournal(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->validBytes, bytes.size());
    ASSERT_EQ(image->records.size(), 4u);
    EXPECT_TRUE(image->records[0].done);
    // The 500 passed to the image; a.html's 40 bytes are not added on top of it.
    EXPECT_EQ(image->earlierNetworkBytes, 500u);
    EXPECT_EQ(waitingUrls(*image), std::vector<std::string>{"http://h/c.html"});
    ContinuedCrawl continued(*image, saveRoot);
    const LinkRecord* b = continued.tree.registry().find("http://h/b.html");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->state(), LinkState::Complete) << "its done entry came while the image was written";
    // 500 earlier bytes plus the 77 of b.html's done entry that landed after the image; the root
    // added 0.
    EXPECT_EQ(continued.stats.bytes(), 577u);
    ASSERT_EQ(continued.waiting.size(), 1u);
    EXPECT_EQ(continued.waiting[0]->url(), "http://h/c.html");
}

TEST(CrawlJournalReader, PassesOverWhatItCannotTrust)
{
    namespace entry = journal_entry;
    const std::string crawl = entry::crawl(RootUrl, "/s");
    const std::string root = entry::registered(7, -1, 0, RootUrl);
    const auto done = [](std::int32_t id, std::string_view path) {
        return entry::done(id, LinkFlag::Included, LinkKind::Html, 1, 1, {}, path, {}, 1);
    };
    // An empty journal, and one that opens with a record instead of the crawl entry, give no image
    // at all.
    EXPECT_FALSE(ReadCrawlJournal(""));
    EXPECT_FALSE(ReadCrawlJournal(journalOf({root})));
    // A crawl entry altered in its first bytes, which the test calls another format version, makes
    // the whole journal unreadable.
    EXPECT_FALSE(ReadCrawlJournal(journalOf({"H" + std::string(4, '\x09') + crawl.substr(5)})))
        << "another format version";

    struct Case {
        std::string name;
        std::vector<std::string> entries;
        std::size_t records;
        std::string relativePath; // of the last record
    };
    // Each untrusted entry is dropped and the rest still reads: a rejected path leaves the
    // record's relativePath empty, and an unknown entry kind stops the registered entry after it
    // from being taken.
    const Case cases[] = {
        {"a path that leaves the folder", {crawl, root, done(7, "../../etc/passwd")}, 1, ""},
        {"an absolute path", {crawl, root, done(7, "/etc/passwd")}, 1, ""},
        {"a dot part", {crawl, root, done(7, "h/./a")}, 1, ""},
        {"a plain path", {crawl, root, done(7, "h/a.html")}, 1, "h/a.html"},
        {"a child of an unknown record", {crawl, root, entry::registered(8, 99, 0, "http://h/x")}, 1, ""},
        {"a record named twice", {crawl, root, entry::registered(7, 7, 0, "http://h/x")}, 1, ""},
        {"a second root", {crawl, root, entry::registered(8, -1, 0, "http://h/x")}, 1, ""},
        {"a kind out of range",
         {crawl, root, entry::registered(8, 7, 0, "http://h/x"),
          entry::done(8, 0, static_cast<LinkKind>(9), 0, 0, {}, "h/x", {}, 0)},
         2,
         ""},
        {"an entry of no known kind", {crawl, root, "Zjunk", entry::registered(8, 7, 0, "http://h/x")}, 1, ""},
        {"an entry longer than it says", {crawl, root, entry::queued(7, false) + "x"}, 1, ""},
        {"a done entry with a stray byte", {crawl, root, done(7, "h/a.html") + "x"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<JournalImage> image = ReadCrawlJournal(journalOf(c.entries));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->records.size(), c.records);
        EXPECT_EQ(image->records.back().relativePath, c.relativePath);
    }
}

// The crawl of a small site whose journal is looked at between runs.
class CrawlJournalRun : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // The root page links a, b and c; each page's body names its own path, so a saved copy
        // shows which page it is.
        serve("/", R"(<a href="a.html">a</a><a href="b.html">b</a><a href="c.html">c</a>)");
        for (const char* page : {"/a.html", "/b.html", "/c.html"})
            serve(page, std::string("<html>") + page + "</html>");
        // Started here so the server's URLs and site folder are ready before a test writes a
        // journal naming them.
        startServer();
    }

    // The journal's path depends on both the save root and the root URL, so a crawl of another
    // root looks elsewhere.
    std::string journalPath(const std::string& saveRoot) { return CrawlJournal::pathFor(saveRoot, server.url("/")); }

    // The journal a crawl killed after reading the root and a.html leaves in saveRoot
    // (naming the crawl as of crawlRoot). An update found the root unchanged and a.html
    // changed.
    void writeKilledCrawl(const std::string& saveRoot, const std::string& crawlRoot, bool update = false)
    {
        namespace entry = journal_entry;
        const std::string site = server.siteFolder();
        // Root and a.html are done, 10 bytes read and 1000 over the network each; b.html and
        // c.html stay queued.
        std::vector<std::string> entries = {
            entry::crawl(server.url("/"), crawlRoot),
            entry::registered(1, -1, 0, server.url("/")),
            entry::queued(1, false),
            entry::registered(2, 1, 0, server.url("/a.html")),
            entry::registered(3, 1, 0, server.url("/b.html")),
            entry::registered(4, 1, 0, server.url("/c.html")),
            entry::queued(2, false),
            entry::queued(3, false),
            entry::queued(4, false),
            entry::done(1, LinkFlag::Included, LinkKind::Html, 10, 10, {}, site + "/index.html", "Home", 1000),
            entry::done(2, LinkFlag::Included, LinkKind::Html, 10, 10, {}, site + "/a.html", {}, 1000),
        };
        // Marks the journal as an update's, with the root found unchanged and a.html changed.
        if (update)
            for (const std::string& more : {entry::updatesCopy(), entry::updateOutcome(1, UpdateOutcome::Unchanged),
                                            entry::updateOutcome(2, UpdateOutcome::Changed)})
                entries.push_back(more);
        // The journal lives in its own subfolder of the save folder, which must exist before
        // writeFile.
        fs::create_directories(fs::path(journalPath(saveRoot)).parent_path());
        writeFile(journalPath(saveRoot), journalOf(entries));
    }
};

TEST_F(CrawlJournalRun, AFinishedCrawlLeavesNoJournal)
{
    ASSERT_EQ(crawl(), CrawlOutcome::Complete);
    EXPECT_EQ(requests("/c.html"), 1);
    // A finished crawl removes the journal's whole folder, not only the file.
    EXPECT_FALSE(fs::exists(saveDir.path() / CrawlJournal::FolderName));
}

TEST_F(CrawlJournalRun, AKilledCrawlGoesOnWithOnlyTheLinksLeft)
{
    writeKilledCrawl(saveDir.str(), saveDir.str());
    ASSERT_EQ(crawl(), CrawlOutcome::Complete);
    // Done records are not fetched again: only b.html and c.html are requested.
    EXPECT_EQ(requests("/"), 0);
    EXPECT_EQ(requests("/a.html"), 0);
    EXPECT_EQ(requests("/b.html"), 1);
    EXPECT_EQ(requests("/c.html"), 1);
    EXPECT_EQ(saved("c.html"), "<html>/c.html</html>");
    EXPECT_EQ(controller.tree().root().childCount(), 3u);
    EXPECT_EQ(controller.stats().completed(), 4) << "the two links of the first run count too";
    // The first run's two records brought 1000 bytes each over the network (10 were read);
    // this run adds two small pages and robots.txt.
    EXPECT_GE(controller.stats().bytes(), 2000u + 2 * std::string("<html>/b.html</html>").size());
    // At least 2000 + 2 * 20 = 2040; the upper bound leaves room only for robots.txt beyond that.
    EXPECT_LT(controller.stats().bytes(), 2100u);
    EXPECT_TRUE(log.contains("Continuing the unfinished crawl kept in the save folder: 4 links, 2 done, 2 left."))
        << log.dump();
    EXPECT_FALSE(fs::exists(journalPath(saveDir.str()))) << "the crawl has finished";
}

// An update killed half-way reports, once continued, what both its parts did to the copy.
TEST_F(CrawlJournalRun, AKilledUpdateGoesOnAndReportsBothItsParts)
{
    // A full crawl first, so the continued update has an earlier copy to compare against.
    ASSERT_EQ(crawl(), CrawlOutcome::Complete) << "the earlier copy";
    writeKilledCrawl(saveDir.str(), saveDir.str(), true);
    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    ASSERT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(requests("/a.html"), 1) << "a.html was done by the killed part";
    EXPECT_EQ(requests("/c.html"), 2);
    // Four records: the root is unchanged from the killed part, and a.html (killed part) with
    // b.html and c.html (continued part) make the 3 changed.
    EXPECT_EQ(log.countContaining("0 new, 3 changed, 1 unchanged, 0 gone, 0 failed"), 1) << log.dump();
    const std::string report = readFile(saveDir.path() / "vorrabine_changes.json");
    EXPECT_NE(report.find(server.url("/a.html")), std::string::npos) << report;
}

TEST_F(CrawlJournalRun, AJournalOfAnotherFolderOrAnotherRootOrOneToRestartIsNotUsed)
{
    struct Case {
        std::string name;
        std::string namedRoot;   // the save root the journal names
        std::string crawledPath; // what is crawled
        bool answer;             // the continue question's
        bool journalLeft;        // the killed crawl's journal is still there afterwards
    };
    TempDir other;
    // Another folder: the journal's save root differs, so it is not used and is gone afterwards;
    // another root: the journal stays; started afresh: the answer is no, the crawl starts over and
    // removes it.
    const Case cases[] = {
        {"another folder", other.str(), "/", true, false},
        {"another root", saveDir.str(), "/a.html", true, true},
        {"started afresh", saveDir.str(), "/", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrawlController again;
        UseTestSettings(again.settings(), saveDir.str());
        again.setContinueQuestion([&c] { return c.answer; });
        writeKilledCrawl(saveDir.str(), c.namedRoot);
        // Counts persist across cases on one server, so each case compares with the count before
        // it.
        const int before = requests(c.crawledPath);
        ASSERT_EQ(RunCrawl(again, server.url(c.crawledPath), CrawlTimeout), CrawlOutcome::Complete);
        EXPECT_EQ(requests(c.crawledPath), before + 1) << "crawled from its root";
        EXPECT_EQ(fs::exists(journalPath(saveDir.str())), c.journalLeft);
    }
}

TEST_F(CrawlJournalRun, NothingIsWrittenWithTheSettingOff)
{
    // With keepCrawlState off, an existing journal is neither continued nor removed.
    controller.settings().keepCrawlState = false;
    writeKilledCrawl(saveDir.str(), saveDir.str());
    ASSERT_EQ(crawl(), CrawlOutcome::Complete);
    EXPECT_EQ(requests("/"), 1) << "the kept crawl is not continued";
    EXPECT_TRUE(fs::exists(journalPath(saveDir.str()))) << "nor touched";
}

} // namespace
} // namespace vorrabine::test
