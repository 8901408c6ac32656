/*
 * Tests how the crawler treats robots.txt. Each test serves a site from the fixture's local server
 * and picks the classic or the standard reading through settings().robotsStandard. It then runs a
 * crawl and checks the requests the server saw, the exact denial lines in the log, the record
 * states and the stats. CrawlRobots adds helpers to build a root page that links every path and to
 * give the expected denial text. It can also keep the server's own request log, guarded by a mutex
 * that the server's logger callback and the test thread share. Two parameterised suites run one
 * table of robots files per reading. Other tests cover fetching the file itself: server errors, a
 * missing file, redirects, loops and unreachable servers.
 */
#include "tests/crawl/crawl_fixture.h"

#include <filesystem>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Fixture adding site and log helpers; m_targets stays empty unless logRequests was called before
// the crawl.
class CrawlRobots : public CrawlFixture {
protected:
    // A root page linking every path, each path a small page of its own.
    void serveSite(const std::vector<std::string>& paths)
    {
        std::string root = "<html><body>";
        for (const std::string& path : paths) {
            // The path goes into the href verbatim, so a path with a query or odd characters
            // reaches the crawler exactly as written.
            root += "<a href=\"" + path + "\">x</a>\n";
            // Each linked page has no links of its own, so the crawl stops one level below the
            // root.
            serve(path, "<html><body>page</body></html>");
        }
        // The root is served last, once every link has been added to its body.
        serve("/", root + "</body></html>");
    }

    std::string denial(const std::string& path)
    {
        // Tests compare log lines against this exact text with log.count, so any change to the
        // crawler's wording must be made here too.
        return "Access denied to " + path + " on 127.0.0.1 (robots.txt file prohibits access)";
    }

    // Keeps the server's own log of every request target (path and query, any answer).
    void logRequests()
    {
        server.server().set_logger([this](const httplib::Request& req, const httplib::Response&) {
            // The query part is re-attached from the raw target, so "/page.html?session=1" is
            // logged whole and a target without '?' logs the path alone.
            const std::size_t query = req.target.find('?');
            std::lock_guard lock(m_logLock);
            // A multiset keeps duplicates, so a page requested twice shows up twice and fails the
            // equality check against the expected log.
            m_targets.insert(req.path + (query == std::string::npos ? std::string() : req.target.substr(query)));
        });
    }

    std::multiset<std::string> requestLog()
    {
        std::lock_guard lock(m_logLock);
        // Returns a copy taken under the lock, so the caller compares a snapshot while server
        // threads may still be logging.
        return m_targets;
    }

private:
    std::mutex m_logLock;
    std::multiset<std::string> m_targets;
};

TEST_F(CrawlRobots, ClassicRulesForThisProgramRefuseEverythingBelowAnyRule)
{
    // The OtherBot group refuses everything, but only the '*' group applies to this crawler, which
    // is why the root is still requested once.
    controller.settings().robotsStandard = false;
    serve("/robots.txt",
          "User-agent: OtherBot\n"
          "Disallow: /\n"
          "\n"
          "User-agent: *\n"
          "Disallow: /private\n"
          "Disallow: /CGI-BIN/\n"
          "Disallow: /a\n"
          "Disallow: /a/b/c\n",
          "text/plain");
    // "/privateer.html" shows that "/private" refuses that segment and what lies below it, not
    // every path sharing the prefix. "/cgi-bin/x.html" against "/CGI-BIN/" shows that the classic
    // match ignores case.
    const std::vector<std::string> allowed = {"/privateer.html", "/open.html"};
    const std::vector<std::string> denied = {"/private/p.html", "/cgi-bin/x.html", "/a/x.html", "/a/b/x.html",
                                             "/a/b/c/y.html"};
    std::vector<std::string> all = allowed;
    all.insert(all.end(), denied.begin(), denied.end());
    serveSite(all);

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/robots.txt"), 1) << "the file is read once per server";
    EXPECT_EQ(requests("/"), 1) << "the rules for another robot do not apply";
    for (const std::string& path : allowed) {
        EXPECT_EQ(requests(path), 1) << path;
        ASSERT_NE(record(path), nullptr) << path;
        EXPECT_EQ(record(path)->state(), LinkState::Complete) << path;
    }
    for (const std::string& path : denied) {
        EXPECT_EQ(requests(path), 0) << path;
        // Each refused path is logged once per crawl in the denial text.
        EXPECT_EQ(log.count(denial(path)), 1) << path << "\n" << log.dump();
        ASSERT_NE(record(path), nullptr) << path;
        EXPECT_EQ(record(path)->state(), LinkState::Failed) << path;
        // substr(1) drops the leading slash to get the path relative to the save directory; no
        // file may be written for a refused page.
        EXPECT_FALSE(fs::exists(savedPath(path.substr(1)))) << path;
    }
    // Only the five refused pages count as failures; the root and the two allowed pages complete.
    EXPECT_EQ(controller.stats().failed(), static_cast<int>(denied.size()));
    // A denied record is kept for the next resume, where it is denied again.
    EXPECT_EQ(controller.resumeListSize(), denied.size());
    // A second crawl on the same controller resumes the kept records. Each is refused again
    // without a request, bringing its denial count to 2.
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    EXPECT_TRUE(log.contains("Resuming download."));
    for (const std::string& path : denied) {
        EXPECT_EQ(requests(path), 0) << path;
        EXPECT_EQ(log.count(denial(path)), 2) << path;
    }
}

// Each case is a robots.txt and whether "/x/page.html" may then be fetched in the classic
// reading.
struct RobotsCase {
    // Becomes the test name through the lambda at the instantiation, so it must be unique and
    // contain only letters, digits and underscores.
    const char* name;
    const char* robots;
    bool allowed;
};

// Reuses the CrawlRobots helpers with a RobotsCase parameter.
class CrawlRobotsCases : public CrawlRobots, public ::testing::WithParamInterface<RobotsCase> {};

TEST_P(CrawlRobotsCases, DecideWhetherAPageIsFetched)
{
    controller.settings().robotsStandard = false;
    serve("/robots.txt", GetParam().robots, "text/plain");
    serveSite({"/x/page.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Exactly one request when allowed and none when refused, because the crawler makes its
    // decision before asking the server.
    EXPECT_EQ(requests("/x/page.html"), GetParam().allowed ? 1 : 0);
    EXPECT_EQ(log.contains(denial("/x/page.html")), !GetParam().allowed) << log.dump();
    ASSERT_NE(record("/x/page.html"), nullptr);
    EXPECT_EQ(record("/x/page.html")->state(), GetParam().allowed ? LinkState::Complete : LinkState::Failed);
}

// In OwnNameInAnyCase, the crawler's own group matches its agent name in another case, and "/X"
// refuses "/x/page.html". The earlier group's "Disallow: /" does not apply. An empty Disallow
// lifts the rules before it but not those after it. A rule without a leading slash is read as if
// it had one. Bare "\r\n" line ends are accepted.
INSTANTIATE_TEST_SUITE_P(
    Rules, CrawlRobotsCases,
    ::testing::Values(RobotsCase{"AnyAgent", "User-agent: *\nDisallow: /x/\n", false},
                      RobotsCase{"OwnNameInAnyCase",
                                 "User-agent: Mozilla\nDisallow: /\nUser-agent: VORRABINE/2.0\nDisallow: /X\n", false},
                      RobotsCase{"OtherAgentOnly", "User-agent: googlebot\nDisallow: /x\n", true},
                      RobotsCase{"EmptyDisallowLiftsEarlierRules", "User-agent: *\nDisallow: /x\nDisallow:\n", true},
                      RobotsCase{"RulesAfterAnEmptyDisallowCount", "User-agent: *\nDisallow:\nDisallow: /x/page.html\n",
                                 false},
                      RobotsCase{"NoLeadingSlash", "User-agent: *\nDisallow: x\n", false},
                      RobotsCase{"SiblingPrefixIsNoMatch", "User-agent: *\nDisallow: /xy\n", true},
                      RobotsCase{"CarriageReturnLineEnds", "User-agent: *\r\nDisallow: /x\r\n", false}),
    [](const ::testing::TestParamInfo<RobotsCase>& info) { return std::string(info.param.name); });

TEST_F(CrawlRobots, DisallowingTheRootBlocksTheWholeServer)
{
    // No robotsStandard is set, so the fixture's default reading is used. "Disallow: /" refuses
    // the root itself.
    serve("/robots.txt", "User-agent: *\nDisallow: /\n", "text/plain");
    serveSite({"/a.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // The root is refused before any request, so its links are never learned: the only failure is
    // the root, and the crawl still ends Complete.
    EXPECT_EQ(requests("/"), 0);
    EXPECT_TRUE(log.contains(denial("/"))) << log.dump();
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
    EXPECT_EQ(controller.stats().failed(), 1);
}

TEST_F(CrawlRobots, ServerWithoutRobotsFileAllowsEverythingAndIsAskedOnce)
{
    serveSite({"/a.html", "/b.html", "/c/d.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(controller.stats().failed(), 0);
    EXPECT_EQ(controller.stats().completed(), 4);
    // One entry is kept for the server even though it has no file, so the file is asked for only
    // once.
    EXPECT_EQ(controller.robots().size(), 1u);
    // Complete count 4 above is the root plus the three pages; nothing is refused without a file.
    EXPECT_EQ(log.countContaining("Access denied"), 0);
}

// One robots.txt with every form sites write, read both ways: the server's own request log
// must hold exactly the allowed pages.
struct ReadingCase {
    const char* name;
    // Picks the reading; allowed lists exactly the pages that may be requested in it.
    bool standard;
    std::set<std::string> allowed;
};

class CrawlRobotsReadings : public CrawlRobots, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(CrawlRobotsReadings, RequestExactlyTheAllowedPages)
{
    controller.settings().robotsStandard = GetParam().standard;
    // Must run before the crawl so that every request, robots.txt included, reaches the log.
    logRequests();
    // Lines end in bare carriage returns. The file holds a '*' group, a group for another robot,
    // and the crawler's own group with Allow, a trailing comment, wildcards, an end anchor and a
    // percent-encoded path.
    serve("/robots.txt",
          "\xEF\xBB\xBFUser-agent: *\r"
          "Disallow: /star-only/\r"
          "\r"
          "User-agent: OtherBot\r"
          "Disallow: /\r"
          "\r"
          "User-agent: Vorrabine/2.0\r"
          "Disallow: /a\r"
          "Disallow: /a/b/c\r"
          "Allow: /a/open\r"
          "Disallow: /c/ # comment after a rule\r"
          "Disallow: /*.pdf$\r"
          "Disallow: /*?session=\r"
          "Disallow: /%7Etilde/\r",
          "text/plain");
    // Each page probes one rule of the file; for example, "/doc.pdf.html" checks that the '$'
    // anchor ends the match.
    const std::vector<std::string> pages = {
        "/a/x.html",     "/a/b/x.html", "/a/open/p.html",       "/ab.html",       "/c/x.html",         "/doc.pdf",
        "/doc.pdf.html", "/page.html",  "/page.html?session=1", "/~tilde/t.html", "/star-only/s.html", "/other.html",
    };
    std::string root = "<html><body>";
    for (const std::string& page : pages) {
        root += "<a href=\"" + page + "\">x</a>\n";
        // The server routes on the path alone, so the query is cut off when serving, while the
        // link keeps it.
        const std::string path = page.substr(0, page.find('?'));
        serve(path, "<html><body>page</body></html>");
    }
    serve("/", root + "</body></html>");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Besides the allowed pages, exactly one request each for "/" and "/robots.txt"; a repeated or
    // stray request breaks the equality.
    std::multiset<std::string> expected(GetParam().allowed.begin(), GetParam().allowed.end());
    expected.insert("/");
    expected.insert("/robots.txt");
    EXPECT_EQ(requestLog(), expected);
    for (const std::string& page : pages) {
        const bool allowed = GetParam().allowed.count(page) != 0;
        ASSERT_NE(record(page), nullptr) << page;
        EXPECT_EQ(record(page)->state(), allowed ? LinkState::Complete : LinkState::Failed) << page;
    }
    // Every page outside the allowed set must log exactly one denial, for example 12 - 5 = 7 in
    // the standard reading.
    EXPECT_EQ(log.countContaining("Access denied"), static_cast<int>(pages.size() - GetParam().allowed.size()))
        << log.dump();
    EXPECT_EQ(log.count(denial("/a/b/x.html")), 1) << "a deeper rule never lifts a broader one";
}

// Standard: Allow "/a/open" beats "Disallow: /a", "/a" also refuses "/ab.html", '*' and '$' are
// patterns, "%7E" matches '~', comments are stripped, and only the crawler's own group applies.
// Classic: Allow is ignored, wildcards and encodings are literal, the comment stays part of the
// "/c/" rule, and the '*' group's "/star-only/" still refuses.
INSTANTIATE_TEST_SUITE_P(
    Robots, CrawlRobotsReadings,
    ::testing::Values(
        ReadingCase{
            "Standard", true, {"/a/open/p.html", "/doc.pdf.html", "/page.html", "/star-only/s.html", "/other.html"}},
        ReadingCase{"Classic",
                    false,
                    {"/ab.html", "/c/x.html", "/doc.pdf", "/doc.pdf.html", "/page.html", "/page.html?session=1",
                     "/~tilde/t.html", "/other.html"}}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

TEST_F(CrawlRobots, ServerErrorForTheFileRefusesTheServerForTheCrawl)
{
    // Only the status is set, so the answer is a bare 503 with no rules to read.
    serveWith("/robots.txt", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    serveSite({"/a.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/robots.txt"), 1);
    // In the standard reading, a server error for the file refuses the whole server, so even the
    // root is never requested.
    EXPECT_EQ(requests("/"), 0);
    EXPECT_EQ(log.count("robots.txt of 127.0.0.1 could not be read: nothing more is requested from this server in "
                        "this crawl"),
              1)
        << log.dump();
    EXPECT_EQ(log.count(denial("/")), 1);
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);

    // The classic reading takes the answer for a missing file.
    controller.settings().robotsStandard = false;
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    // The count is cumulative on the same server; the classic reading treats the 503 as a missing
    // file and fetches "/a.html" for the first time.
    EXPECT_EQ(requests("/a.html"), 1);
}

// A server that is down is no robots.txt refusal: the record fails with the connection
// failure, logged once with its cause, and as the root's server it stops the crawl with
// the root kept for resuming. Nothing is kept for the server: the resumed crawl asks again.
TEST_F(CrawlRobots, ARootServerThatIsDownIsAConnectionFailure)
{
    // Nothing answers on this port, so every connection to the root fails.
    const std::string root = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    // Two attempts on one controller show that nothing is cached for the server: the error is
    // logged again and its count equals the attempt number.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // A failing root server aborts the crawl instead of completing it.
        EXPECT_EQ(RunCrawl(controller, root, CrawlTimeout), CrawlOutcome::Aborted);
        EXPECT_EQ(log.countContaining("Error downloading " + root + " - "), attempt) << log.dump();
        EXPECT_EQ(log.countContaining("robots.txt"), 0) << log.dump();
        EXPECT_EQ(log.countContaining("Access denied"), 0) << log.dump();
        EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
        // The root's info holds the connection cause, not a robots.txt refusal.
        EXPECT_EQ(controller.tree().root().info().find("robots"), std::string::npos) << controller.tree().root().info();
        EXPECT_FALSE(controller.tree().root().info().empty());
        EXPECT_EQ(controller.resumeListSize(), 1u);
        EXPECT_EQ(controller.robots().size(), 0u) << "nothing is known of the server";
    }
}

// Links to servers that cannot be reached, refused or failing the TLS handshake, fail
// with that cause while the crawl goes on; none is a robots.txt refusal.
TEST_F(CrawlRobots, LinksToServersThatCannotBeReachedFailWithTheirCause)
{
    TestServer plain; // answers HTTP only: a TLS handshake with it fails
    // "plain" answers a robots.txt request with 404, so only the TLS handshake can make the
    // "https" link fail.
    plain.server().Get("/robots.txt", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    plain.start();
    const std::string down = "http://127.0.0.1:" + std::to_string(closedPort());
    const std::string noTls = "https://127.0.0.1:" + std::to_string(plain.port());
    // Two links point to the closed port and one speaks TLS to the plain HTTP server.
    const std::vector<std::string> unreachable = {down + "/a.html", down + "/b.html", noTls + "/c.html"};
    std::string home = "<html><body><a href=\"/ok.html\">ok</a>";
    for (const std::string& url : unreachable)
        home += "<a href=\"" + url + "\">x</a>";
    serve("/", home + "</body></html>");
    serve("/ok.html", "<html>ok</html>");
    // A single worker handles the links one at a time.
    controller.settings().maxThreads = 1;

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    EXPECT_EQ(requests("/ok.html"), 1);
    for (const std::string& url : unreachable) {
        SCOPED_TRACE(url);
        const LinkRecord* link = controller.tree().registry().find(url);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->state(), LinkState::Failed);
        // Each link's failure is logged once, even though both links on the closed port share one
        // server.
        EXPECT_EQ(log.countContaining("Error downloading " + url + " - "), 1) << log.dump();
        EXPECT_FALSE(link->info().empty());
    }
    EXPECT_EQ(log.countContaining("robots.txt"), 0) << log.dump();
    EXPECT_EQ(log.countContaining("Access denied"), 0) << log.dump();
    // Only the three unreachable links fail; since none is the root, the crawl completes.
    EXPECT_EQ(controller.stats().failed(), 3);
}

TEST_F(CrawlRobots, MissingFileAllowsEverything)
{
    serveWith("/robots.txt", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        // The body of a 404 is never read as rules, even when it would refuse everything.
        res.set_content("User-agent: *\nDisallow: /\n", "text/plain");
    });
    serveSite({"/a.html", "/b/c.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/robots.txt"), 1);
    EXPECT_EQ(requests("/a.html"), 1);
    EXPECT_EQ(requests("/b/c.html"), 1);
    EXPECT_EQ(log.countContaining("Access denied"), 0) << log.dump();
}

TEST_F(CrawlRobots, RedirectedFileIsFollowedInTheStandardReading)
{
    serveWith("/robots.txt",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/moved/robots.txt", 301); });
    serve("/moved/robots.txt", "User-agent: *\nDisallow: /x/\n", "text/plain");
    serveSite({"/x/page.html", "/y.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/moved/robots.txt"), 1);
    EXPECT_EQ(requests("/x/page.html"), 0);
    EXPECT_EQ(requests("/y.html"), 1);
    EXPECT_EQ(log.count(denial("/x/page.html")), 1) << log.dump();

    // The classic reading takes a redirect for a missing file.
    controller.settings().robotsStandard = false;
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    // The classic reading takes the redirect as a missing file: the moved file is not asked for
    // again, and "/x/page.html" is fetched.
    EXPECT_EQ(requests("/moved/robots.txt"), 1);
    EXPECT_EQ(requests("/x/page.html"), 1);
}

TEST_F(CrawlRobots, FileRedirectedToAnotherServerIsReadThere)
{
    TestServer other;
    int otherRequests = 0;
    other.server().Get("/site-robots.txt", [&](const httplib::Request&, httplib::Response& res) {
        ++otherRequests;
        res.set_content("User-agent: *\nDisallow: /x/\n", "text/plain");
    });
    other.start();
    serveWith("/robots.txt", [&](const httplib::Request&, httplib::Response& res) {
        // The 302 points to a different server; the rules found there govern the first server.
        res.set_redirect(other.url("/site-robots.txt"), 302);
    });
    serveSite({"/x/page.html", "/y.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // The redirected file is read exactly once for the whole crawl.
    EXPECT_EQ(otherRequests, 1);
    EXPECT_EQ(requests("/x/page.html"), 0);
    EXPECT_EQ(requests("/y.html"), 1);
}

TEST_F(CrawlRobots, EndlessRedirectsOfTheFileStopAfterFive)
{
    for (int i = 0; i < 10; ++i) {
        // Each "/loopN" redirects to "/loop(N+1)", giving a chain longer than the limit.
        serveWith("/loop" + std::to_string(i), [i](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop" + std::to_string(i + 1), 302);
        });
    }
    serveWith("/robots.txt", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop0", 302); });
    serveSite({"/a.html"});

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // robots.txt to loop0 is redirect 1, and loop3 to loop4 is redirect 5. loop4's own redirect
    // would be the sixth, so loop5 is never asked for.
    EXPECT_EQ(requests("/loop4"), 1);
    EXPECT_EQ(requests("/loop5"), 0) << "five redirects are followed, no more";
    // With no file reached, no rules apply, and the page is fetched.
    EXPECT_EQ(requests("/a.html"), 1) << "a file that cannot be reached is no file";
}

} // namespace
} // namespace vorrabine::test
