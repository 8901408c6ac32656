/*
 * Tests crawls by a controller that is told to work offline. The fixture serves a small linked
 * site and counts every request the test server answers, so a count that does not move shows that
 * no request was made. Each test either starts from an empty save directory or first runs an
 * ordinary crawl with the fixture's own controller. It then crawls the same directory with a
 * second controller set up to work offline.
 */
#include "tests/crawl/crawl_fixture.h"

#include <atomic>

namespace vorrabine::test {
namespace {

// A crawl while the program works offline: nothing reaches the network.
class CrawlWorkOffline : public CrawlFixture {
protected:
    // CrawlFixture::SetUp runs first because the logger and the pages are set on its server. Six
    // paths are served. The home page links a.html, s.css and p.gif, and a.html links b.html.
    // bg.gif is named only inside the style sheet, so finding it offline needs the saved sheet to
    // be scanned.
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // Every request the server sees, robots.txt and unknown paths included.
        server.server().set_logger([this](const httplib::Request&, const httplib::Response&) { ++accesses; });
        serve("/",
              "<html><head><title>Home</title><link rel=stylesheet href=\"s.css\"></head>"
              "<body><a href=\"a.html\">a</a> <img src=\"p.gif\"></body></html>");
        serve("/a.html", "<html><body><a href=\"b.html\">b</a></body></html>");
        serve("/b.html", "<html><body>b</body></html>");
        serve("/s.css", "body { background: url(bg.gif) }", "text/css");
        serve("/bg.gif", "GIF89a-bg", "image/gif");
        serve("/p.gif", "GIF89a-p", "image/gif");
    }

    // A crawl of the site by a controller of its own that works offline.
    CrawlOutcome crawlOffline(CrawlController& offline)
    {
        // Pointed at the fixture's saveDir, so the offline controller reads whatever an earlier
        // crawl of the fixture saved there.
        UseTestSettings(offline.settings(), saveDir.str());
        // Both network callbacks answer true; with these the tests expect no request at all.
        offline.setNetwork([] { return true; }, [] { return true; });
        startServer();
        return RunCrawl(offline, server.url("/"), CrawlTimeout);
    }

    // Atomic because the logger runs on the server's threads while the test body reads the count.
    std::atomic<int> accesses{0};
};

TEST_F(CrawlWorkOffline, NothingSavedMeansNoRequestAndAnOfflineFailure)
{
    CrawlController offline;
    // The outcome is Complete even though the root failed: the crawl ends normally and the failure
    // is recorded on the root.
    EXPECT_EQ(crawlOffline(offline), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(accesses.load(), 0) << log.dump();
    EXPECT_EQ(offline.tree().root().state(), LinkState::Failed);
    EXPECT_EQ(offline.tree().root().info(), "Working offline") << log.dump();
    EXPECT_FALSE(std::filesystem::exists(savedPath("index.html")));
    EXPECT_EQ(offline.resumeListSize(), 1u) << "the root is fetched when the program is online again";
}

TEST_F(CrawlWorkOffline, ASavedSiteIsReadFromItsLocalCopies)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    const int online = accesses.load();
    // At least the six served paths; other requests, such as robots.txt, may add to the count.
    ASSERT_GE(online, 6);
    const std::string page = saved("a.html");

    CrawlController offline;
    ASSERT_EQ(crawlOffline(offline), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(accesses.load(), online) << "no request while offline";
    EXPECT_EQ(offline.stats().failed(), 0) << log.dump();
    // The links were found again in the saved pages and the style sheet.
    for (const char* path : {"/a.html", "/b.html", "/s.css", "/bg.gif", "/p.gif"}) {
        const LinkRecord* found = offline.tree().registry().find(server.url(path));
        ASSERT_NE(found, nullptr) << path;
        EXPECT_EQ(found->state(), LinkState::Complete) << path;
        EXPECT_TRUE(found->hasFlags(LinkFlag::FromLocalCopy)) << path;
    }
    EXPECT_EQ(saved("a.html"), page) << "a copy read offline stays as it was";
}

TEST_F(CrawlWorkOffline, AConnectionThatCannotBeMadeStartsNothing)
{
    // Only the second callback is given, and it reports that no connection can be made.
    controller.setNetwork({}, [] { return false; });
    startServer();
    ASSERT_TRUE(controller.tree().setRoot(server.url("/")));
    EXPECT_FALSE(controller.startCrawl());
    EXPECT_EQ(controller.activeWorkers(), 0);
    EXPECT_EQ(accesses.load(), 0);
}

} // namespace
} // namespace vorrabine::test
