/*
 * Exercises LinkRecord, a node of the crawl tree, against a CrawlContext owned by the fixture
 * whose settings tests change before or between calls. The helper make creates a record and runs
 * initialise with an optional referrer and extra flags. The helper child attaches such a record
 * under a parent through addChild, so tests can build multi-level trees. Checks cover URL parsing,
 * labels and status text, pending counts that climb to ancestors, server depth, recursive
 * inclusion, sibling order, progress, local-copy timestamps and concurrent reads of texts. Labels
 * follow context changes made after a record exists, as the showLinkTitles toggle shows.
 */
#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

class LinkRecordTest : public ::testing::Test {
protected:
    // Records place their local paths under /save, which is never created. saveToDisk stays false
    // except in the test that checks the timestamp of a saved copy.
    LinkRecordTest()
    {
        context.naming.saveFolder = "/save";
        context.naming.saveToDisk = false;
    }

    // A failed initialise is reported with its URL, but the record is still returned, so the test
    // goes on.
    std::unique_ptr<LinkRecord> make(std::string_view url, const LinkRecord* referrer = nullptr,
                                     std::uint32_t addFlags = 0)
    {
        auto record = std::make_unique<LinkRecord>(context);
        EXPECT_TRUE(record->initialise(referrer, url, addFlags)) << url;
        return record;
    }

    // Adds a child record with the URL under parent and returns it.
    LinkRecord* child(LinkRecord& parent, std::string_view url)
    {
        // addChild takes ownership and hands back the attached node as its base type. The parent's
        // lifetime therefore bounds the returned pointer.
        return static_cast<LinkRecord*>(parent.addChild(make(url, &parent)));
    }

    CrawlContext context;
};

TEST_F(LinkRecordTest, InitialiseTakesItsStartFromTheReferrerAndTheSettings)
{
    context.retryCount = 7;
    context.credential = "dXNlcjpwdw==";
    auto root = make("http://www.x.com/");
    auto page = make("http://www.x.com/a/b.html", root.get(), LinkFlag::Embedded);
    auto linked = make("http://www.x.com/c.html", page.get());
    EXPECT_EQ(root->depth(), 0);
    EXPECT_EQ(page->depth(), 0); // embedded: the depth of the page that shows it
    EXPECT_EQ(linked->depth(), 1);
    EXPECT_EQ(page->flags(), LinkFlag::Included | LinkFlag::Embedded);
    EXPECT_EQ(page->retriesLeft(), 7);
    EXPECT_EQ(page->authorization(), "dXNlcjpwdw==");
    EXPECT_EQ(page->kind(), LinkKind::Unknown);
    EXPECT_EQ(page->state(), LinkState::Pending);
    EXPECT_FALSE(page->ifModifiedSince());
    EXPECT_EQ(page->host(), "www.x.com");
    EXPECT_EQ(page->object(), "/a/b.html");
    EXPECT_EQ(page->port(), 80);
    EXPECT_EQ(page->localPath(), "/save/www.x.com/a/b.html");
    EXPECT_GT(page->serial(), root->serial());
}

TEST_F(LinkRecordTest, SetUrlAcceptsOnlyHttpAndHttps)
{
    struct Case {
        const char* text;
        bool usable;
        const char* url;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"http://www.x.com/a", true, "http://www.x.com/a", 80},
        {"https://www.x.com/a", true, "https://www.x.com/a", 443},
        {"HTTPS://www.x.com/A", true, "https://www.x.com/A", 443},
        {"Http://www.x.com/A", true, "http://www.x.com/A", 80},
        {"www.x.com/start/page.html", true, "http://www.x.com/start/page.html", 80},
        {"www.x.com:8080/a", true, "http://www.x.com:8080/a", 8080},
        {"ftp://ftp.x.com/file.zip", false, "", 0},
        {"mailto:me@x.com", false, "", 0},
        {"javascript:alert(1)", false, "", 0},
        {"file:///etc/passwd", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh record, so a URL accepted earlier cannot linger in url() for a
        // refused case.
        LinkRecord record(context);
        EXPECT_EQ(record.setUrl(c.text), c.usable) << c.text;
        if (c.usable) {
            EXPECT_EQ(record.url(), c.url);
            EXPECT_EQ(record.port(), c.port);
        } else {
            EXPECT_EQ(record.url(), "") << c.text;
        }
    }
}

// foundUrl keeps the very first text given, even in bare form. Later setUrl calls change only url
// and the local path derived from it.
TEST_F(LinkRecordTest, FoundUrlSurvivesALaterChangeOfUrl)
{
    auto record = make("http://www.x.com/old.html");
    EXPECT_EQ(record->foundUrl(), "http://www.x.com/old.html");
    ASSERT_TRUE(record->setUrl("http://www.y.com/new.html"));
    EXPECT_EQ(record->url(), "http://www.y.com/new.html");
    EXPECT_EQ(record->foundUrl(), "http://www.x.com/old.html");
    EXPECT_EQ(record->localPath(), "/save/www.y.com/new.html");
    ASSERT_TRUE(record->setUrl("http://www.z.com/third.html"));
    EXPECT_EQ(record->foundUrl(), "http://www.x.com/old.html");

    auto typed = make("www.x.com/typed");
    EXPECT_EQ(typed->foundUrl(), "www.x.com/typed");
    EXPECT_EQ(typed->url(), "http://www.x.com/typed");
}

TEST_F(LinkRecordTest, LabelShowsTitleUrlOrPlaceholderWithPendingCount)
{
    LinkRecord empty(context);
    EXPECT_EQ(empty.label(), "No URL selected");

    // Without a title, the label is the URL minus its scheme, with the query kept.
    auto record = make("http://www.x.com/a/b.html?q=1");
    EXPECT_EQ(record->label(), "www.x.com/a/b.html?q=1");
    record->setTitle("Home page");
    EXPECT_EQ(record->label(), "Home page");
    context.showLinkTitles = false;
    EXPECT_EQ(record->label(), "www.x.com/a/b.html?q=1");
    context.showLinkTitles = true;

    // A count of at least 1 is appended in parentheses. Here 0 + 1 = 1, then 1 + 41 = 42, then 42
    // - 42 = 0 shows nothing, and the final -1 shows nothing either.
    record->adjustPendingCount(1);
    EXPECT_EQ(record->label(), "Home page (1)");
    record->adjustPendingCount(41);
    EXPECT_EQ(record->labelText(), "Home page (42)");
    record->adjustPendingCount(-42);
    EXPECT_EQ(record->label(), "Home page");
    record->adjustPendingCount(-1);
    EXPECT_EQ(record->label(), "Home page"); // no count below 1 is shown
}

// Adjusting a node adds the same amount to the node and every ancestor, but not to its
// descendants. After the leaf's +1, all three hold 1. The page's -1 then takes page and root to 0
// while the leaf keeps 1.
TEST_F(LinkRecordTest, PendingCountChangesReachTheRoot)
{
    auto root = make("http://www.x.com/");
    LinkRecord* page = child(*root, "http://www.x.com/p.html");
    LinkRecord* leaf = child(*page, "http://www.x.com/q.html");
    leaf->adjustPendingCount(1);
    EXPECT_EQ(leaf->pendingCount(), 1);
    EXPECT_EQ(page->pendingCount(), 1);
    EXPECT_EQ(root->pendingCount(), 1);
    page->adjustPendingCount(-1);
    EXPECT_EQ(leaf->pendingCount(), 1);
    EXPECT_EQ(page->pendingCount(), 0);
    EXPECT_EQ(root->pendingCount(), 0);
    // The root's label has no suffix, which confirms its count is back to 0.
    EXPECT_EQ(root->label(), "www.x.com/");
}

// Flags decide before state. Any record that has Excluded, or lacks Included, reads Skipped;
// otherwise Unchanged reads Unchanged. Only then does the state pick the text. Redirected gives
// empty text and no overlay.
TEST_F(LinkRecordTest, StatusTextAndOverlayFollowFlagsThenState)
{
    struct Case {
        std::uint32_t flags;
        LinkState state;
        const char* status;
        int overlay;
    };
    const Case cases[] = {
        {LinkFlag::Included, LinkState::Pending, "Pending", LinkOverlay::None},
        {LinkFlag::Included, LinkState::Reading, "Reading", LinkOverlay::None},
        {LinkFlag::Included, LinkState::Complete, "Complete", LinkOverlay::Complete},
        {LinkFlag::Included, LinkState::Failed, "Failed", LinkOverlay::Failed},
        {LinkFlag::Included, LinkState::Redirected, "", LinkOverlay::None},
        {0, LinkState::Complete, "Skipped", LinkOverlay::Skipped},
        {LinkFlag::Included | LinkFlag::Excluded, LinkState::Complete, "Skipped", LinkOverlay::Skipped},
        {LinkFlag::Included | LinkFlag::Unchanged, LinkState::Complete, "Unchanged", LinkOverlay::Skipped},
        {LinkFlag::Included | LinkFlag::Unchanged | LinkFlag::Excluded, LinkState::Pending, "Skipped",
         LinkOverlay::Skipped},
    };
    auto record = make("http://www.x.com/");
    for (const Case& c : cases) {
        record->setFlags(c.flags);
        record->setState(c.state);
        EXPECT_EQ(record->statusText(), c.status) << c.flags << "/" << static_cast<int>(c.state);
        EXPECT_EQ(record->overlayIndex(), c.overlay) << c.flags << "/" << static_cast<int>(c.state);
    }
}

// Fetching needs Included without Excluded and a state of Pending or Reading. Complete stops it.
TEST_F(LinkRecordTest, ShouldFetchAndVisibility)
{
    auto record = make("http://www.x.com/");
    EXPECT_TRUE(record->shouldFetch());
    record->setState(LinkState::Reading);
    EXPECT_TRUE(record->shouldFetch());
    record->setState(LinkState::Complete);
    EXPECT_FALSE(record->shouldFetch());
    record->setState(LinkState::Pending);
    record->addFlags(LinkFlag::Excluded);
    EXPECT_FALSE(record->shouldFetch());
    EXPECT_TRUE(record->visible());
    // With showAllLinks off, an excluded record is hidden. Once both flags are cleared, it is
    // visible again but still not fetched, because Included is gone.
    context.showAllLinks = false;
    EXPECT_FALSE(record->visible());
    record->clearFlags(LinkFlag::Excluded | LinkFlag::Included);
    EXPECT_TRUE(record->visible());
    EXPECT_FALSE(record->shouldFetch());
}

// In the second case the cut falls at '?' before the '@' is reached. In the third case '@' cuts
// inside the path, leaving /a.
TEST_F(LinkRecordTest, DisplayPathCutsQueryFragmentAndAt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a/b.html", "/a/b.html"},
        {"http://h/a/b.cgi?x=1@y", "/a/b.cgi"},
        {"http://h/a@b/c", "/a"},
        {"http://h/", "/"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(make(url)->displayPath(), expected) << url;
}

TEST_F(LinkRecordTest, PercentReadUsesSixtyFourBits)
{
    auto record = make("http://www.x.com/big.iso");
    EXPECT_EQ(record->percentRead(), 0u); // size unknown
    // 2^30 bytes, so 6 GiB of 8 GiB gives 75 and 5 of 5 gives 100.
    const std::uint64_t gigabyte = 1024ull * 1024 * 1024;
    record->setContentLength(8 * gigabyte);
    record->setBytesRead(6 * gigabyte);
    EXPECT_EQ(record->percentRead(), 75u);
    record->setContentLength(5 * gigabyte);
    record->setBytesRead(5 * gigabyte);
    EXPECT_EQ(record->percentRead(), 100u);
    // 2^61 of 2^62 must give 50. Since 2^61 × 100 exceeds 2^64, the result cannot come from
    // forming that product in 64 bits.
    record->setContentLength(std::uint64_t{1} << 62);
    record->setBytesRead(std::uint64_t{1} << 61);
    EXPECT_EQ(record->percentRead(), 50u);
}

// Each hop to a different host than the referrer adds 1: a→b is 1, b→b stays 1, b→c is 2, and c→a
// is 3. Returning to a host seen earlier still counts as a change.
TEST_F(LinkRecordTest, ServerDepthCountsHostChangesFromTheRoot)
{
    auto root = make("http://a.com/");
    LinkRecord* sameHost = child(*root, "http://a.com/x.html");
    LinkRecord* otherHost = child(*root, "http://b.com/x.html");
    LinkRecord* stayOnB = child(*otherHost, "http://b.com/y.html");
    LinkRecord* toC = child(*stayOnB, "http://c.com/y.html");
    LinkRecord* backToA = child(*toC, "http://a.com/z.html");
    LinkRecord* upperCase = child(*root, "http://A.com/x.html");
    EXPECT_EQ(root->serverDepth(), 0);
    EXPECT_EQ(backToA->serverDepth(), 3); // computed from the deep end first
    EXPECT_EQ(sameHost->serverDepth(), 0);
    EXPECT_EQ(otherHost->serverDepth(), 1);
    EXPECT_EQ(stayOnB->serverDepth(), 1);
    EXPECT_EQ(toC->serverDepth(), 2);
    EXPECT_EQ(upperCase->serverDepth(), 1); // host names are compared exactly
}

// The change reaches the node and all its descendants, but not its siblings or ancestors.
// Re-including them restores their state-based text.
TEST_F(LinkRecordTest, ExcludeAndIncludeReachEveryDescendant)
{
    auto root = make("http://a.com/");
    LinkRecord* page = child(*root, "http://a.com/p.html");
    LinkRecord* sibling = child(*root, "http://a.com/s.html");
    LinkRecord* leaf = child(*page, "http://a.com/q.html");
    LinkRecord* deeper = child(*leaf, "http://a.com/r.html");
    page->setIncludedRecursive(false);
    EXPECT_FALSE(page->hasFlags(LinkFlag::Included));
    EXPECT_FALSE(leaf->hasFlags(LinkFlag::Included));
    EXPECT_FALSE(deeper->hasFlags(LinkFlag::Included));
    EXPECT_TRUE(sibling->hasFlags(LinkFlag::Included));
    EXPECT_TRUE(root->hasFlags(LinkFlag::Included));
    EXPECT_EQ(deeper->statusText(), "Skipped");
    page->setIncludedRecursive(true);
    EXPECT_TRUE(deeper->hasFlags(LinkFlag::Included));
    EXPECT_EQ(deeper->statusText(), "Pending");
}

// Children are kept sorted as they are added. The stylesheet comes first despite being added
// second, and a.html precedes b.html by label.
TEST_F(LinkRecordTest, SiblingsSortByKindThenLabel)
{
    auto root = make("http://a.com/");
    LinkRecord* page = child(*root, "http://a.com/b.html");
    auto sheetRecord = make("http://a.com/z.css", root.get());
    EXPECT_EQ(sheetRecord->kind(), LinkKind::Css); // its name says so
    LinkRecord* sheet = static_cast<LinkRecord*>(root->addChild(std::move(sheetRecord)));
    LinkRecord* first = child(*root, "http://a.com/a.html");
    ASSERT_EQ(root->childCount(), 3u);
    EXPECT_EQ(root->childRecord(0), sheet);
    EXPECT_EQ(root->childRecord(1), first);
    EXPECT_EQ(root->childRecord(2), page);
    EXPECT_TRUE(page->sortsAfter(*first));
    EXPECT_FALSE(sheet->sortsAfter(*page));
}

// A real file, dated a day back, sits where the record would save its copy. Initialising with
// saveToDisk on reads that file's time and offers it as the If-Modified-Since value.
TEST_F(LinkRecordTest, LocalCopyTimeIsPickedUpWhenSaving)
{
    test::TempDir dir;
    context.naming.saveFolder = dir.str();
    context.naming.saveToDisk = true;
    context.naming.resumePartialFiles = false;
    std::filesystem::create_directories(dir.path() / "www.x.com");
    test::writeFile(dir.path() / "www.x.com" / "old.gif", "GIF89a");
    const auto written = std::chrono::file_clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(dir.path() / "www.x.com" / "old.gif", written);

    auto record = make("http://www.x.com/old.gif");
    EXPECT_NE(record->localModified(), FileTime{});
    // localModified is compared in system-clock time. The one-second tolerance allows for rounding
    // of the stored timestamp.
    const auto expected = std::chrono::file_clock::to_sys(written);
    EXPECT_LT(std::chrono::abs(record->localModified() - expected), std::chrono::seconds(1));
    ASSERT_TRUE(record->ifModifiedSince());
    EXPECT_EQ(*record->ifModifiedSince(), record->localModified());

    // With no file present, the time stays default and no conditional request is prepared.
    auto missing = make("http://www.x.com/none.gif");
    EXPECT_EQ(missing->localModified(), FileTime{});
    EXPECT_FALSE(missing->ifModifiedSince());
}

// Views read a record's texts while its worker rewrites them: every read must give one
// of the values written, never a torn or freed one.
TEST_F(LinkRecordTest, TextsCanBeReadWhileAWorkerWritesThem)
{
    // The two texts differ in length, so a torn or stale read would show up as neither value.
    auto record = make("http://www.x.com/page.html");
    const std::string shortInfo = "short";
    const std::string longInfo(200, 'L');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            record->setInfo(i % 2 ? shortInfo : longInfo);
            record->setTitle(i % 2 ? longInfo : shortInfo);
            // The alternating +1 and -1 keeps the count at 0 or 1, so the label is the title,
            // possibly followed by " (1)".
            record->adjustPendingCount(i % 2 ? -1 : 1);
        }
        done = true;
    });
    // info and title may still be empty before the first write. The label may still be the URL,
    // before any title exists.
    int bad = 0;
    while (!done) {
        const std::string info = record->info();
        const std::string title = record->title();
        const std::string label = record->label();
        if ((info != shortInfo && info != longInfo && !info.empty())
            || (title != shortInfo && title != longInfo && !title.empty()))
            ++bad;
        // rfind with position 0 tests whether the label starts with the given text.
        if (label.rfind(shortInfo, 0) != 0 && label.rfind(longInfo, 0) != 0 && label != "www.x.com/page.html")
            ++bad;
    }
    // The writer is joined before checking, so it cannot outlive the record or the strings it
    // captured by reference.
    writer.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
} // namespace vorrabine
