/*
 * Checks that re-running a crawl into an existing save folder keeps each saved page's links in the
 * program's link list. Unchanged pages are then confirmed with conditional requests and replayed
 * from that list rather than read again from disk. The fixture serves every path with an entity
 * tag computed from its current body and counts the full bodies sent; a test can change a body
 * between runs. Each test crawls first with the fixture's controller, then runs update() with
 * fresh controllers over the same save folder, and compares requests, rescans, replays and saved
 * files.
 */
#include "tests/crawl/crawl_fixture.h"

#include "crawl/page_link_store.h"
#include "crawl/update_tally.h"
#include "output/update_report.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <sys/stat.h>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Every file of a save folder but the program's own lists, with its bytes and its time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& folder)
{
    // Keyed by path relative to the folder, so two snapshots compare equal only if the same files
    // exist with the same bytes and the same write times.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Directories and other non-regular entries are skipped, as are names starting with
        // vorrabine_.
        if (!entry.is_regular_file() || name.rfind("vorrabine_", 0) == 0)
            continue;
        files[fs::relative(entry.path(), folder).string()] = {readFile(entry.path()), entry.last_write_time()};
    }
    return files;
}

// A site served with entity tags only, crawled with classic and with modern pages. c.html
// is linked from a.html alone, so it is reached only through a.html's links; a link to a
// missing page makes the end of a modern crawl mend every page that names it.
class CrawlKeptLinks : public CrawlFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // modernPages follows the test parameter, so every test runs once for each kind of page.
        controller.settings().modernPages = GetParam();
        page("/",
             R"(<html><head><title>Start</title><link rel="stylesheet" href="s.css"></head><body>)"
             R"(<a href="a.html">a</a> <a href="b.html#part">b</a> <img src="p.gif">)"
             R"(<a href="missing.html">gone</a></body></html>)");
        page("/a.html", R"(<html><body><a href="c.html">c</a> <a href="/">home</a></body></html>)");
        page("/b.html", R"(<html><body><a href="missing.html">gone</a></body></html>)");
        page("/c.html", "<html><body>c</body></html>");
        page("/new.html", "<html><body>new</body></html>");
        page("/s.css", "body { background: url(bg.gif) }", "text/css");
        page("/p.gif", "GIF89a-p", "image/gif");
        page("/bg.gif", "GIF89a-bg", "image/gif");
    }

    // Records the body under the lock and serves it with an ETag built from whatever body the path
    // holds when asked, so a later change() alters the tag on the next request.
    void page(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        {
            std::lock_guard lock(m_lock);
            m_bodies[path] = body;
        }
        serveWith(path, [this, path, type](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_lock);
            // The hash is recomputed on each request rather than stored, which is what makes a
            // changed body answer a conditional request with full content.
            const std::string tag = "\"" + std::to_string(std::hash<std::string>{}(m_bodies[path])) + "\"";
            res.set_header("ETag", tag);
            // A request carrying the current tag gets 304 with no body and is not counted in
            // m_bodiesSent.
            if (req.get_header_value("If-None-Match") == tag) {
                res.status = 304;
                return;
            }
            ++m_bodiesSent[path];
            res.set_content(m_bodies[path], type.c_str());
        });
    }

    void change(const std::string& path, const std::string& body)
    {
        std::lock_guard lock(m_lock);
        m_bodies[path] = body;
    }

    // Returns the counts of full bodies sent since the last call and clears them, so each check
    // sees only the run just made.
    std::map<std::string, int> takeBodiesSent()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_bodiesSent, {});
    }

    // Points the new controller at the same save folder and the same kind of pages as the first
    // crawl, so it runs as an update of that crawl; a run that does not complete fails the test.
    void update(CrawlController& again)
    {
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().modernPages = GetParam();
        ASSERT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();
    }

    // Leaves out p.gif and bg.gif, which count among the seven unchanged files but not among the
    // pages replayed.
    static constexpr int Pages = 5; // four pages and the style sheet

    // Guards both maps, which the handlers installed by serveWith and the test body both touch.
    std::mutex m_lock;
    std::map<std::string, std::string> m_bodies;
    std::map<std::string, int> m_bodiesSent;
};

TEST_P(CrawlKeptLinks, AnUnchangedSiteIsUpdatedWithoutReadingAnyCopy)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    // The first crawl reads every page from the network, so none of its copies needs a rescan.
    EXPECT_EQ(controller.tree().pageLinks().copiesRescanned(), 0u);
    (void)takeBodiesSent();
    // Taken after the first crawl, so later comparisons check that updates rewrote nothing, down
    // to write times.
    const auto before = Snapshot(saveDir.path());
    // c.html is saved although only a.html links to it, so updates can reach it only through
    // a.html's kept links.
    ASSERT_EQ(before.count((fs::path(server.siteFolder()) / "c.html").string()), 1u);

    // Twice: what an update keeps must serve the next one too.
    for (int round = 0; round < 2; ++round) {
        CrawlController again;
        update(again);
        // An empty map: every path was answered with 304.
        EXPECT_EQ(takeBodiesSent(), (std::map<std::string, int>{})) << log.dump();
        const PageLinkStore& kept = again.tree().pageLinks();
        EXPECT_EQ(kept.copiesRescanned(), 0u) << log.dump();
        // All five pages are replayed from the kept list, since none was fetched or rescanned.
        EXPECT_EQ(kept.pagesReplayed(), static_cast<std::size_t>(Pages));
        for (const char* path : {"/", "/a.html", "/b.html", "/c.html", "/s.css", "/p.gif", "/bg.gif"}) {
            const std::vector<std::string> tags = requestHeader(path, "If-None-Match");
            // One request from the first crawl plus one per update so far: two in round 0, three
            // in round 1.
            EXPECT_EQ(tags.size(), static_cast<std::size_t>(round + 2)) << path;
            EXPECT_FALSE(tags.back().empty()) << path << " is asked for conditionally";
            const LinkRecord* record = again.tree().registry().find(server.url(path));
            ASSERT_NE(record, nullptr) << path;
            EXPECT_EQ(record->state(), LinkState::Complete) << path;
        }
        // Seven: the five pages and the two images, each confirmed by a 304.
        EXPECT_EQ(again.stats().unchanged(), 7) << again.stats().summaryText();
        // The title must come from the kept list, as the start page was neither fetched nor read.
        EXPECT_EQ(again.tree().registry().find(server.url("/"))->title(), "Start");
        EXPECT_EQ(Snapshot(saveDir.path()), before) << "every file stays as it was, to its time";

        // The report describes the copies it did not open as they are.
        const std::optional<UpdateReport> report = again.updates().report(again.tree(), saveDir.str(), true);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->unchanged.size(), 7u);
        for (const ReportedFile& file : report->unchanged) {
            struct stat info {};
            // Size and time are checked against stat of the saved copy, so the report must give
            // the files' actual values.
            ASSERT_EQ(::stat((saveDir.path() / file.localPath).c_str(), &info), 0) << file.localPath;
            EXPECT_EQ(file.size, static_cast<std::uint64_t>(info.st_size)) << file.localPath;
            // Only whole seconds of the modification time are compared.
            EXPECT_EQ(file.modified, info.st_mtim.tv_sec) << file.localPath;
        }
    }
}

TEST_P(CrawlKeptLinks, AChangedPageIsReadAndItsNewLinkFollowed)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    (void)takeBodiesSent();
    change("/a.html", R"(<html><body><a href="c.html">c</a> <a href="new.html">new</a></body></html>)");

    CrawlController again;
    update(again);
    // Only the changed a.html and the new.html it now links are sent in full; every other path
    // gets 304.
    EXPECT_EQ(takeBodiesSent(), (std::map<std::string, int>{{"/a.html", 1}, {"/new.html", 1}})) << log.dump();
    EXPECT_EQ(saved("new.html"), "<html><body>new</body></html>");
    // The changed page's links come from the body just fetched, so no saved copy is rescanned.
    EXPECT_EQ(again.tree().pageLinks().copiesRescanned(), 0u);
    const std::vector<std::string> links = References(saved("a.html"));
    EXPECT_NE(std::find(links.begin(), links.end(), "new.html"), links.end()) << saved("a.html");

    // The changed page's links are kept as the new copy has them.
    CrawlController third;
    update(third);
    // Nothing is fetched: a.html's new tag now matches, and new.html was kept with a.html's links.
    EXPECT_EQ(takeBodiesSent(), (std::map<std::string, int>{})) << log.dump();
    EXPECT_EQ(third.tree().pageLinks().copiesRescanned(), 0u);
    const LinkRecord* fresh = third.tree().registry().find(server.url("/new.html"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->state(), LinkState::Complete);
}

TEST_P(CrawlKeptLinks, ACopyTheUserChangedOrRemovedIsNotTrusted)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    (void)takeBodiesSent();
    // Kept to check that the refetched a.html is saved byte for byte as before.
    const std::string firstA = saved("a.html");
    // An edited copy is read again (its new link is followed); a deleted one is fetched
    // again, without asking whether it changed.
    {
        // Only the saved copy is appended to; the served b.html is unchanged, so its tag still
        // matches.
        std::ofstream edit(savedPath("b.html"), std::ios::binary | std::ios::app);
        edit << R"(<a href="new.html">added by hand</a>)";
    }
    // c.html stays reachable because a.html is fetched again and its links taken from that body.
    fs::remove(savedPath("a.html"));

    CrawlController again;
    update(again);
    // a.html is sent because its copy is gone, new.html because of the link added by hand to
    // b.html's copy.
    EXPECT_EQ(takeBodiesSent(), (std::map<std::string, int>{{"/a.html", 1}, {"/new.html", 1}})) << log.dump();
    // An empty If-None-Match value on the last request for a.html shows it was asked for
    // unconditionally.
    EXPECT_EQ(requestHeader("/a.html", "If-None-Match").back(), "");
    EXPECT_EQ(saved("a.html"), firstA);
    EXPECT_EQ(again.tree().pageLinks().copiesRescanned(), 1u) << "b.html alone";
    // Three replayed: the start page, c.html and s.css; a.html was fetched and b.html rescanned.
    EXPECT_EQ(again.tree().pageLinks().pagesReplayed(), static_cast<std::size_t>(Pages - 2));
    EXPECT_TRUE(fs::exists(savedPath("new.html")));
}

TEST_P(CrawlKeptLinks, ADamagedListCostsAReadingOfEveryCopyAndNothingMore)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    (void)takeBodiesSent();
    const auto before = Snapshot(saveDir.path());
    const fs::path list = saveDir.path() / std::string(PageLinkStore::FileName);
    ASSERT_TRUE(fs::exists(list));
    // Every page gains a link to a place outside the folder and a damaged line.
    std::istringstream lines(readFile(list));
    std::string text;
    // Copies each line and, after every line starting with P and a tab, adds a link line aimed
    // outside the save folder and a line with an unreadable field.
    for (std::string line; std::getline(lines, line);) {
        text += line + '\n';
        if (line.rfind("P\t", 0) == 0)
            text += "L\t0\tF1\t../../../outside.html\nL\tzz\t-\tbroken\n";
    }
    // Rewrites the list whole with the added lines.
    std::ofstream(list, std::ios::binary | std::ios::trunc) << text;

    CrawlController again;
    update(again);
    // A damaged list costs no network requests: every page is still confirmed with 304.
    EXPECT_EQ(takeBodiesSent(), (std::map<std::string, int>{})) << log.dump();
    // None of the list is used, so all five page copies are rescanned from disk.
    EXPECT_EQ(again.tree().pageLinks().copiesRescanned(), static_cast<std::size_t>(Pages));
    EXPECT_EQ(Snapshot(saveDir.path()), before);
    // The link leading out of the folder creates no file beside the save folder.
    EXPECT_FALSE(fs::exists(saveDir.path().parent_path() / "outside.html"));

    CrawlController third;
    update(third);
    EXPECT_EQ(third.tree().pageLinks().copiesRescanned(), 0u) << "the list was written again whole";
}

// Names each instance Modern or Classic after the parameter, so a failure shows which kind of page
// it used.
INSTANTIATE_TEST_SUITE_P(Pages, CrawlKeptLinks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Modern" : "Classic"; });

} // namespace
} // namespace vorrabine::test
