/*
 * Drives a LinkTree through resolving links found on pages, setting the root, redirects, filtering
 * and concurrent use. The tree is built on a CrawlContext whose views, filter and URL log are test
 * doubles. The fixture sets a root and registers it before each test, so links back to the page
 * itself find the root record. Each test resolves links through resolveFoundLink against a parent
 * record. It then reads the resulting record and its local path, the parent's child and pending
 * counts, the insert notifications kept by RecordingViews and the lines passed to the URL log.
 */
#include "crawl/crawl_context.h"
#include "crawl/filter_check.h"
#include "crawl/link_tree.h"
#include "crawl/view_sink.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorrabine {
namespace {

// Keeps every notification as a code and record pair. A mutex guards the list because workers in
// the concurrent test notify from several threads at once.
class RecordingViews : public ViewSink {
public:
    void notify(int code, LinkRecord* record) override
    {
        std::lock_guard lock(m_lock);
        events.emplace_back(code, record);
    }
    // Counts the kept events whose code equals the given view code. The code is compared as an int
    // because notify receives a plain int.
    int count(ViewCode code) const
    {
        std::lock_guard lock(m_lock);
        int n = 0;
        for (const auto& event : events)
            n += event.first == static_cast<int>(code);
        return n;
    }
    std::vector<std::pair<int, LinkRecord*>> events;

private:
    mutable std::mutex m_lock;
};

// Rejects every URL holding a given word.
class WordFilter : public FilterCheck {
public:
    // Passes a record unless the word is set and occurs in its URL, so an empty word admits
    // everything. On rejection it writes the reason, which the tree is expected to store as the
    // record's info.
    bool check(LinkRecord* record, std::string& reason) override
    {
        if (word.empty() || record->url().find(word) == std::string::npos)
            return true;
        reason = "Filtered: URL contains " + word;
        return false;
    }
    void reset() override {}
    std::string word;
};

class LinkTreeTest : public ::testing::Test {
protected:
    // Wires the doubles into the context before setRoot. registerRoot must follow setRoot because
    // setRoot empties the tables; without it the page's own URL would not map to the root record.
    LinkTreeTest()
    {
        context.naming.saveFolder = "/save";
        context.naming.saveToDisk = false;
        context.views = &views;
        context.filter = &filter;
        // The URL log is called from worker threads in the concurrent test, so appends to logLines
        // are serialised by logLock.
        context.urlLog = [this](std::string_view line) {
            std::lock_guard lock(logLock);
            logLines.emplace_back(line);
        };
        EXPECT_TRUE(tree.setRoot("http://www.x.com/dir/page.html"));
        tree.registerRoot();
    }

    // Always resolves from the root record, so every record it creates has depth 1.
    std::optional<ResolvedLink> resolve(std::string_view text, std::uint32_t flags = 0)
    {
        return tree.resolveFoundLink(tree.root(), text, flags);
    }

    CrawlContext context;
    RecordingViews views;
    WordFilter filter;
    std::mutex logLock;
    std::vector<std::string> logLines;
    // Declared last, so the context it is built from is constructed before it and destroyed after
    // it.
    LinkTree tree{context};
};

TEST_F(LinkTreeTest, FoundLinksResolveAgainstThePage)
{
    struct Case {
        const char* text;
        const char* url; // nullptr: no record
        const char* localPath;
    };
    // Seven of the thirteen texts give records. Non-HTTP schemes, an empty text and links made
    // only of a fragment give none. The local names show the naming rules at work: a trailing
    // slash becomes index.html, .asp becomes .html, a query's ? becomes _, &amp; is decoded to &
    // and %20 to a space.
    const Case cases[] = {
        {"img/a.gif", "http://www.x.com/dir/img/a.gif", "/save/www.x.com/dir/img/a.gif"},
        {"/top.html", "http://www.x.com/top.html", "/save/www.x.com/top.html"},
        {"../up/", "http://www.x.com/up/", "/save/www.x.com/up/index.html"},
        {"http://other.org/x.asp", "http://other.org/x.asp", "/save/other.org/x.html"},
        {"a.cgi?x=1&amp;y=2", "http://www.x.com/dir/a.cgi?x=1&y=2", "/save/www.x.com/dir/a.cgi_x=1&y=2"},
        {"my%20page.htm", "http://www.x.com/dir/my page.htm", "/save/www.x.com/dir/my page.htm"},
        // A host name without a scheme inside a page is an ordinary relative link.
        {"www.other.org/x.htm", "http://www.x.com/dir/www.other.org/x.htm", "/save/www.x.com/dir/www.other.org/x.htm"},
        {"ftp://ftp.x.com/file.zip", nullptr, nullptr},
        {"mailto:me@x.com", nullptr, nullptr},
        {"javascript:go()", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"#", nullptr, nullptr},
        {"#top", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto resolved = resolve(c.text);
        if (!c.url) {
            EXPECT_FALSE(resolved) << c.text;
            continue;
        }
        ASSERT_TRUE(resolved) << c.text;
        EXPECT_EQ(resolved->record->url(), c.url) << c.text;
        EXPECT_EQ(resolved->localPath, c.localPath) << c.text;
        EXPECT_EQ(resolved->record->parent(), &tree.root());
        EXPECT_EQ(resolved->record->depth(), 1);
    }
    // Seven children, one per case with a URL, since no two of them share an address.
    EXPECT_EQ(tree.root().childCount(), 7u);
}

// Escapes of reserved characters are part of a name, not URL syntax; a URL of any length
// resolves; one that cannot be resolved fails with a log entry instead of becoming a host.
TEST_F(LinkTreeTest, FoundLinksKeepEscapedReservedCharactersAndAnyLength)
{
    // Captures log output so the unresolvable link can be counted, and so the rejected mailto link
    // can be shown to leave no entry.
    test::LogCapture log;
    const std::string longQuery = "page.php?" + std::string(600, 'q');
    // Escapes of ?, #, /, + and % stay in the URL text, while the escaped UTF-8 bytes of é are
    // decoded. The 600-character query checks that length alone does not stop resolution.
    const std::pair<std::string, std::string> cases[] = {
        {"a%3Fb.html", "http://www.x.com/dir/a%3Fb.html"},
        {"a%23b.html", "http://www.x.com/dir/a%23b.html"},
        {"a%2Fb%2Bc%25d.html", "http://www.x.com/dir/a%2Fb%2Bc%25d.html"},
        {"caf%C3%A9.html", "http://www.x.com/dir/caf\xC3\xA9.html"},
        {longQuery, "http://www.x.com/dir/" + longQuery},
    };
    for (const auto& [text, url] : cases) {
        const auto resolved = resolve(text);
        ASSERT_TRUE(resolved) << text;
        EXPECT_EQ(resolved->record->url(), url) << text;
    }
    // A bracket that opens a host and never closes cannot be resolved: no record is made, and
    // exactly one log line quotes the text.
    EXPECT_FALSE(resolve("http://[broken/x.html"));
    EXPECT_EQ(log.countContaining("Cannot resolve link 'http://[broken/x.html'"), 1) << log.dump();
    // An unsupported scheme is dropped without any log entry.
    EXPECT_FALSE(resolve("mailto:me@x.com"));
    EXPECT_EQ(log.countContaining("mailto:"), 0);
}

TEST_F(LinkTreeTest, RootTypedWithoutSchemeGetsHttp)
{
    ASSERT_TRUE(tree.setRoot("www.y.com/start"));
    EXPECT_EQ(tree.root().url(), "http://www.y.com/start");
    EXPECT_EQ(tree.root().label(), "www.y.com/start");
    EXPECT_FALSE(tree.setRoot("ftp://www.y.com/"));
}

TEST_F(LinkTreeTest, FragmentsShareOneRecordAndKeepTheirOwnTail)
{
    // All four spellings land on one record because the fragment is not part of its identity, yet
    // each local path carries its own fragment, even the bare #. Only the first resolve inserts,
    // so there is one insert notification and one URL log line.
    const auto first = resolve("other.html#part1");
    const auto second = resolve("other.html#part2");
    const auto plain = resolve("other.html");
    const auto empty = resolve("other.html#");
    ASSERT_TRUE(first && second && plain && empty);
    EXPECT_EQ(first->record, second->record);
    EXPECT_EQ(first->record, plain->record);
    EXPECT_EQ(first->record->url(), "http://www.x.com/dir/other.html");
    EXPECT_EQ(first->localPath, "/save/www.x.com/dir/other.html#part1");
    EXPECT_EQ(second->localPath, "/save/www.x.com/dir/other.html#part2");
    EXPECT_EQ(plain->localPath, "/save/www.x.com/dir/other.html");
    EXPECT_EQ(empty->localPath, "/save/www.x.com/dir/other.html#");
    EXPECT_EQ(tree.root().childCount(), 1u);
    EXPECT_EQ(views.count(ViewCode::RecordInserted), 1);
    EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(LinkTreeTest, IdentityIsTheExactUrlText)
{
    // Identity is the exact URL text, so a case difference and a trailing slash each make a
    // separate record. That gives the root four children, while page.html#x maps to the root
    // itself.
    const auto lower = resolve("other.html");
    const auto upper = resolve("Other.html");
    ASSERT_TRUE(lower && upper);
    EXPECT_NE(lower->record, upper->record);
    const auto slash = resolve("http://www.x.com/dir");
    const auto noSlash = resolve("http://www.x.com/dir/");
    ASSERT_TRUE(slash && noSlash);
    EXPECT_NE(slash->record, noSlash->record);
    // The page itself is known already.
    const auto self = resolve("page.html#x");
    ASSERT_TRUE(self);
    EXPECT_EQ(self->record, &tree.root());
    EXPECT_EQ(tree.root().childCount(), 4u);
}

TEST_F(LinkTreeTest, RedirectedUrlsFindTheirRecordUnderEitherName)
{
    const auto found = resolve("old.html");
    ASSERT_TRUE(found);
    LinkRecord* record = found->record;
    const std::string oldUrl = record->url();
    // After the URL changes, recordRedirect keeps the old address pointing at the record. The old
    // name with a fragment then resolves to the same record and takes the new local path, and no
    // second child is created.
    ASSERT_TRUE(record->setUrl("http://www.x.com/new/place.html"));
    tree.recordRedirect(oldUrl, *record);

    const auto viaOld = resolve("old.html#frag");
    ASSERT_TRUE(viaOld);
    EXPECT_EQ(viaOld->record, record);
    EXPECT_EQ(viaOld->localPath, "/save/www.x.com/new/place.html#frag");
    const auto viaNew = resolve("/new/place.html");
    ASSERT_TRUE(viaNew);
    EXPECT_EQ(viaNew->record, record);
    EXPECT_EQ(tree.root().childCount(), 1u);
    EXPECT_EQ(tree.redirects().destinationOf(oldUrl), "http://www.x.com/new/place.html");
}

TEST_F(LinkTreeTest, NewLinksRaiseThePendingCountsOfTheirAncestors)
{
    // a.html and b.html each add one to the root's pending count, which its label shows as (2).
    // Resolving b.html again finds the known record and adds nothing.
    LinkRecord* page = resolve("a.html")->record;
    (void)resolve("b.html");
    (void)resolve("b.html"); // known: no second count
    EXPECT_EQ(tree.root().pendingCount(), 2);
    EXPECT_EQ(tree.root().label(), "www.x.com/dir/page.html (2)");

    (void)tree.resolveFoundLink(*page, "c.html");
    (void)tree.resolveFoundLink(*page, "d.html");
    // Links found on a.html raise the count of a.html and of its ancestor, the root: the page has
    // 2 and the root 2 + 2 = 4. The new children sit at depth 2.
    EXPECT_EQ(page->pendingCount(), 2);
    EXPECT_EQ(page->label(), "www.x.com/dir/a.html (2)");
    EXPECT_EQ(tree.root().pendingCount(), 4);
    EXPECT_EQ(page->childRecord(0)->depth(), 2);

    // Links found on an excluded page are recorded but not counted.
    page->addFlags(LinkFlag::Excluded);
    // Once a.html is marked Excluded, e.html still becomes its third child, but neither pending
    // count moves.
    const auto onExcluded = tree.resolveFoundLink(*page, "e.html");
    ASSERT_TRUE(onExcluded);
    EXPECT_EQ(page->childCount(), 3u);
    EXPECT_EQ(page->pendingCount(), 2);
    EXPECT_EQ(tree.root().pendingCount(), 4);
}

TEST_F(LinkTreeTest, FilteredLinksAreExcludedAndUncounted)
{
    filter.word = "ads";
    // The filter finds the word in the URL, so the record is created Excluded with the filter's
    // reason as its info. It is shown as Skipped, is never fetched and is not counted.
    const auto blocked = resolve("ads/banner.gif", LinkFlag::Embedded);
    ASSERT_TRUE(blocked);
    LinkRecord* record = blocked->record;
    EXPECT_TRUE(record->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(record->info(), "Filtered: URL contains ads");
    EXPECT_EQ(record->statusText(), "Skipped");
    EXPECT_FALSE(record->shouldFetch());
    EXPECT_EQ(tree.root().pendingCount(), 0);
    // The page still gets a path to rewrite the link to.
    EXPECT_EQ(blocked->localPath, "/save/www.x.com/dir/ads/banner.gif");

    const auto kept = resolve("good.html");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->record->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(tree.root().pendingCount(), 1);

    // The filters change: the excluded record is admitted again and counted.
    filter.word = "nothing-matches";
    // reevaluate puts the excluded record to the filter again. It now passes, its info is cleared
    // and it joins the count next to good.html, giving 2.
    tree.reevaluate();
    EXPECT_FALSE(record->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(record->info(), "");
    EXPECT_EQ(tree.root().pendingCount(), 1 + 1);

    // The root record is never put to the filters.
    filter.word = "www.x.com";
    // The root URL contains the word, yet ApplyFilterCheck passes the root and leaves it
    // unflagged.
    EXPECT_TRUE(ApplyFilterCheck(tree.root()));
    EXPECT_FALSE(tree.root().hasFlags(LinkFlag::Excluded));
}

TEST_F(LinkTreeTest, UrlLogGetsOneLinePerNewUrl)
{
    (void)resolve("a.html");
    (void)resolve("a.html#again");
    (void)resolve("b%0Ac.html"); // an escaped line feed stays escaped
    // There are two lines, because the fragment variant of a.html is a known URL. Each line is the
    // URL, a tab and the local path. The escaped line feed stays %0A in both fields, so it cannot
    // split a log line.
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_EQ(logLines[0], "http://www.x.com/dir/a.html\t/save/www.x.com/dir/a.html");
    EXPECT_EQ(logLines[1], "http://www.x.com/dir/b%0Ac.html\t/save/www.x.com/dir/b%0Ac.html");
}

TEST_F(LinkTreeTest, SetRootEmptiesTheTreeAndTables)
{
    (void)resolve("a.html");
    (void)resolve("b.html");
    // setRoot drops every child and registry entry and leaves the new root expanded. The registry
    // stays empty until registerRoot adds the root, which a lookup with a fragment then finds. The
    // old site's page becomes a fresh child.
    ASSERT_TRUE(tree.setRoot("http://www.y.com/"));
    EXPECT_EQ(tree.root().childCount(), 0u);
    EXPECT_EQ(tree.registry().size(), 0u);
    EXPECT_TRUE(tree.root().expanded());
    tree.registerRoot();
    EXPECT_EQ(tree.registry().find("http://www.y.com/#x"), &tree.root());
    const auto again = resolve("http://www.x.com/dir/a.html");
    ASSERT_TRUE(again);
    EXPECT_EQ(tree.root().childCount(), 1u);
}

TEST_F(LinkTreeTest, ConcurrentWorkersMakeOneRecordPerUrl)
{
    // Eight workers each resolve all 300 URLs, each thread with its own fragment, so they must all
    // share one record per URL.
    constexpr int Threads = 8;
    constexpr int Urls = 300;
    std::vector<std::thread> workers;
    std::vector<std::vector<LinkRecord*>> seen(Threads);
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < Urls; ++i) {
                // Each thread walks the URLs in its own order.
                const int n = (i * 7 + t * 13) % Urls;
                const auto resolved = resolve("item" + std::to_string(n) + ".html#t" + std::to_string(t));
                seen[t].push_back(resolved ? resolved->record : nullptr);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    // Every count shows one record per URL: 300 children, 300 log lines, 300 insert notifications
    // and 300 pending links.
    EXPECT_EQ(tree.root().childCount(), static_cast<std::size_t>(Urls));
    EXPECT_EQ(logLines.size(), static_cast<std::size_t>(Urls));
    EXPECT_EQ(views.count(ViewCode::RecordInserted), Urls);
    EXPECT_EQ(tree.root().pendingCount(), Urls);
    // Each thread's record for n must equal thread 0's, which thread 0 reached at the j where 7j
    // mod 300 == n. For example, with t = 1 and i = 0, n is 13 and j is 259, since 7 × 259 = 1813
    // = 6 × 300 + 13.
    for (int t = 1; t < Threads; ++t) {
        for (int i = 0; i < Urls; ++i) {
            const int n = (i * 7 + t * 13) % Urls;
            const int firstIndex = [&] {
                for (int j = 0; j < Urls; ++j) {
                    if ((j * 7 + 0 * 13) % Urls == n)
                        return j;
                }
                return -1;
            }();
            ASSERT_GE(firstIndex, 0);
            EXPECT_EQ(seen[t][i], seen[0][firstIndex]);
        }
    }
}

} // namespace
} // namespace vorrabine
