/*
 * Runs a whole crawl with the fixture's CrawlController against the fixture's local httplib
 * server, checking how HTTP answers and network errors end up in link records, the log, saved
 * files and crawl statistics. Each test registers page handlers with serve or serveWith, runs
 * crawl (or RunCrawl with a full URL), then checks the CrawlOutcome, how often each path was
 * requested, the state and info text of records, exact log lines, and failed and resume-list
 * counts. The cases cover redirect chains, aliases, relative, missing and looping destinations,
 * authentication prompts, status codes without a name, 503 retries and refused connections.
 */
#include "tests/crawl/crawl_fixture.h"

#include "crawl/password_prompt.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// An empty subclass of CrawlFixture, used only to give these tests their own suite name.
class CrawlStatus : public CrawlFixture {};

TEST_F(CrawlStatus, FollowsAChainOf301And302ToTheFinalPage)
{
    serve("/", R"(<html><body><a href="/old.html">old</a></body></html>)");
    serveWith("/old.html", [this](const httplib::Request&, httplib::Response& res) {
        // A 301 that points to another path on the same server, given as an absolute URL.
        res.set_redirect(server.url("/mid.html"), 301);
    });
    // Header names come in any letter case.
    serveWith("/mid.html", [this](const httplib::Request&, httplib::Response& res) {
        // The status is set by hand, so the Location header set below is the only place the
        // destination comes from.
        res.status = 302;
        res.set_header("location", server.url("/new.html"));
    });
    serve("/new.html", "<html><body>new</body></html>");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // One request per hop shows that the chain is followed without fetching any URL twice.
    EXPECT_EQ(requests("/old.html"), 1);
    EXPECT_EQ(requests("/mid.html"), 1);
    EXPECT_EQ(requests("/new.html"), 1);
    LinkRecord* moved = record("/new.html");
    ASSERT_NE(moved, nullptr);
    // Only one record serves the whole chain, so looking up the first URL returns the same pointer
    // as the final one.
    EXPECT_EQ(moved, record("/old.html")) << "the old URL finds the record of the new one";
    EXPECT_EQ(moved->url(), server.url("/new.html"));
    EXPECT_EQ(moved->state(), LinkState::Complete);
    EXPECT_EQ(saved("new.html"), "<html><body>new</body></html>");
    // Each hop writes its own "redirected to" line, from the URL asked to the next one.
    EXPECT_TRUE(log.contains(server.url("/old.html") + " redirected to " + server.url("/mid.html"))) << log.dump();
    EXPECT_TRUE(log.contains(server.url("/mid.html") + " redirected to " + server.url("/new.html")));
    EXPECT_EQ(controller.stats().failed(), 0);
}

TEST_F(CrawlStatus, RedirectToAUrlWithARecordOfItsOwnIsNotFetchedTwice)
{
    // A single worker fetches the links one after another, so a.html and alias.html are never
    // fetched side by side.
    controller.settings().maxThreads = 1;
    serve("/", R"(<html><body><a href="/a.html">a</a> <a href="/alias.html">alias</a></body></html>)");
    serveWith("/alias.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/a.html"), 302);
    });
    serve("/a.html", "<html><body>a</body></html>");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/a.html"), 1);
    EXPECT_EQ(requests("/alias.html"), 1);
    LinkRecord* alias = record("/alias.html");
    ASSERT_NE(alias, nullptr);
    // Unlike the chain above, the target here already has a record, so the alias keeps a record of
    // its own instead of being merged into it.
    EXPECT_NE(alias, record("/a.html"));
    EXPECT_EQ(alias->state(), LinkState::Complete);
    // The alias record stores the redirect line as its info and counts as Complete without
    // anything being saved for it.
    EXPECT_EQ(alias->info(), server.url("/alias.html") + " redirected to " + server.url("/a.html"));
    EXPECT_EQ(saved("a.html"), "<html><body>a</body></html>");
    // No queued work is left behind by the alias.
    EXPECT_EQ(controller.tree().root().pendingCount(), 0);
    EXPECT_EQ(controller.stats().failed(), 0);
}

// A test prompt that counts its calls, remembers the status it was given, and writes a credential
// into the settings. It returns true only on its first call, so a second refusal would not lead to
// another request.
class GivingPrompt : public PasswordPrompt {
public:
    explicit GivingPrompt(Settings& settings) : m_settings(settings) {}
    bool askAgain(const LinkRecord&, int status) override
    {
        ++asked;
        lastStatus = status;
        // The credential goes into the settings the controller uses, so the next request can carry
        // it.
        m_settings.credential = "dXNlcjpwYXNz"; // user:pass
        return asked == 1;
    }
    int asked = 0;
    int lastStatus = 0;

private:
    Settings& m_settings;
};

TEST_F(CrawlStatus, RefusedCredentialsAreAskedForAndTheRequestSentAgain)
{
    // Over plain HTTP the password goes only by a scheme that does not show it.
    serveWith("/", [](const httplib::Request& req, httplib::Response& res) {
        const std::string given = req.get_header_value("Authorization");
        // The server accepts only a Digest answer naming the user "user". Anything else gets a 401
        // with a Digest challenge that includes qop.
        if (!given.starts_with("Digest ") || given.find("username=\"user\"") == std::string::npos) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Digest realm=\"secret\", nonce=\"1234abcd\", qop=\"auth\"");
            return;
        }
        res.set_content("<html><body>secret</body></html>", "text/html");
    });
    // The prompt lives on the test's stack, and the controller is given only a pointer to it, so
    // it stays alive for the whole crawl.
    GivingPrompt prompt(controller.settings());
    controller.setPasswordPrompt(&prompt);

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    // One prompt means the request sent again after it was accepted.
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(prompt.lastStatus, 401);
    EXPECT_EQ(saved("index.html"), "<html><body>secret</body></html>");
}

// No prompt is set here, so a 401 has nobody to ask and the root simply fails.
TEST_F(CrawlStatus, RefusedCredentialsFailTheRecordWithoutAPrompt)
{
    // The 401 carries no WWW-Authenticate header.
    serveWith("/", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    // The outcome is Complete even though the root failed. Compare this with a refused connection
    // to the root, which aborts the crawl.
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
    // The info text has the form "Status: <status name> - <url>".
    EXPECT_EQ(controller.tree().root().info(), "Status: HTTP_STATUS_DENIED - " + server.url("/"));
}

// A relative Location is resolved against the directory of the redirecting page: "new.html" from
// /dir/old.html gives /dir/new.html.
TEST_F(CrawlStatus, FollowsARedirectToARelativeLocation)
{
    serve("/", R"(<html><body><a href="/dir/old.html">old</a></body></html>)");
    serveWith("/dir/old.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "new.html");
    });
    serve("/dir/new.html", "<html><body>new</body></html>");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/dir/new.html"), 1);
    ASSERT_NE(record("/dir/old.html"), nullptr);
    // The record keeps its lookup under the old path, but its URL becomes the resolved
    // destination.
    EXPECT_EQ(record("/dir/old.html")->url(), server.url("/dir/new.html"));
    EXPECT_EQ(record("/dir/old.html")->state(), LinkState::Complete);
    // The file is saved under the path of the destination, not under the one the link named.
    EXPECT_TRUE(fs::exists(savedPath("dir/new.html")));
}

TEST_F(CrawlStatus, RedirectWithoutLocationFailsTheRecord)
{
    serve("/", R"(<html><body><a href="/nowhere.html">x</a></body></html>)");
    // A 302 with no Location header.
    serveWith("/nowhere.html", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    ASSERT_NE(record("/nowhere.html"), nullptr);
    EXPECT_EQ(record("/nowhere.html")->state(), LinkState::Failed);
    EXPECT_EQ(record("/nowhere.html")->info(), "Redirection with no destination.");
    // A redirect with nowhere to go is not retried.
    EXPECT_EQ(requests("/nowhere.html"), 1);
    EXPECT_EQ(controller.stats().failed(), 1);
    // The failed record is kept in the resume list.
    EXPECT_EQ(controller.resumeListSize(), 1u);
}

TEST_F(CrawlStatus, RedirectLoopEndsWhenTheAttemptsRunOut)
{
    serve("/", R"(<html><body><a href="/loop.html">x</a></body></html>)");
    serveWith("/loop.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/loop2.html"), 302);
    });
    serveWith("/loop2.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/loop.html"), 302);
    });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Every redirect spends one of the four retries; the fifth answer ends it.
    EXPECT_EQ(requests("/loop.html") + requests("/loop2.html"), CrawlController::RetryCount + 1);
    ASSERT_NE(record("/loop.html"), nullptr);
    // The test only checks that a looping record does not end as Complete; it does not say which
    // other state it ends in.
    EXPECT_NE(record("/loop.html")->state(), LinkState::Complete);
}

TEST_F(CrawlStatus, NotFoundLogsTheStatusLineAndFails)
{
    serve("/", R"(<html><body><a href="/missing.html">x</a></body></html>)");

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    const std::string line = "Status: HTTP_STATUS_NOT_FOUND - " + server.url("/missing.html");
    // The status line is logged once and the same text becomes the record's info.
    EXPECT_EQ(log.count(line), 1) << log.dump();
    ASSERT_NE(record("/missing.html"), nullptr);
    EXPECT_EQ(record("/missing.html")->state(), LinkState::Failed);
    EXPECT_EQ(record("/missing.html")->info(), line);
    // A page that failed with 404 leaves no file in the save folder.
    EXPECT_FALSE(fs::exists(savedPath("missing.html")));
    EXPECT_EQ(controller.stats().failed(), 1);
}

// Codes without a status name are logged by their class and number, with two spaces after
// "Status:". A 201 counts as success and its body is saved; a 418 fails.
TEST_F(CrawlStatus, UnnamedCodesAreDescribedByTheirClass)
{
    serve("/", R"(<html><body><a href="/created.html">x</a><a href="/teapot.html">y</a></body></html>)");
    serveWith("/created.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content("<html>made</html>", "text/html");
    });
    serveWith("/teapot.html", [](const httplib::Request&, httplib::Response& res) { res.status = 418; });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_TRUE(log.contains("Status:  Success, 201 - " + server.url("/created.html"))) << log.dump();
    EXPECT_EQ(record("/created.html")->state(), LinkState::Complete);
    EXPECT_EQ(saved("created.html"), "<html>made</html>");
    EXPECT_TRUE(log.contains("Status:  Request error, 418 - " + server.url("/teapot.html")));
    EXPECT_EQ(record("/teapot.html")->state(), LinkState::Failed);
}

TEST_F(CrawlStatus, ServiceUnavailableIsRetriedUntilTheAttemptsRunOut)
{
    serve("/", R"(<html><body><a href="/busy.html">x</a></body></html>)");
    serveWith("/busy.html", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Five requests: the first plus four retries.
    EXPECT_EQ(requests("/busy.html"), 5);
    // The retry lines count down from 4 to 1 attempts remaining, and each one must appear exactly
    // once.
    for (int left = 4; left >= 1; --left) {
        const std::string line =
            "Retrying /busy.html - Service temporarily unavailable (" + std::to_string(left) + " attempts remaining)";
        EXPECT_EQ(log.count(line), 1) << line << "\n" << log.dump();
    }
    EXPECT_EQ(log.countContaining("Retrying /busy.html"), 4) << "the last answer is followed by no retry";
    // Once the attempts run out, the final status line is logged a single time.
    EXPECT_EQ(log.count("Status: HTTP_STATUS_SERVICE_UNAVAIL - " + server.url("/busy.html")), 1) << log.dump();
    ASSERT_NE(record("/busy.html"), nullptr);
    EXPECT_EQ(record("/busy.html")->state(), LinkState::Failed);
    EXPECT_EQ(controller.stats().failed(), 1);
}

TEST_F(CrawlStatus, ServiceUnavailableOnceThenServedCompletes)
{
    serve("/", R"(<html><body><a href="/later.html">x</a></body></html>)");
    // An atomic counter, because the server may call the handler on its own threads. Only the
    // first call answers 503.
    std::atomic<int> calls{0};
    serveWith("/later.html", [&calls](const httplib::Request&, httplib::Response& res) {
        if (calls++ == 0)
            res.status = 503;
        else
            res.set_content("<html>now</html>", "text/html");
    });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_EQ(requests("/later.html"), 2);
    EXPECT_EQ(record("/later.html")->state(), LinkState::Complete);
    EXPECT_EQ(saved("later.html"), "<html>now</html>");
    // A record that was retried and then completed does not count as failed.
    EXPECT_EQ(controller.stats().failed(), 0);
}

TEST_F(CrawlStatus, RefusedConnectionToAnotherServerFailsOnlyThatLink)
{
    // A port with nothing listening on loopback, so the link points to a second server that
    // refuses the connection.
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(closedPort()) + "/gone.html";
    serve("/",
          "<html><body><a href=\"" + elsewhere
              + "\">x</a><a href=\"/a.html\">a</a>"
                "<a href=\"/b.html\">b</a></body></html>");
    serve("/a.html", "<html>a</html>");
    serve("/b.html", "<html>b</html>");
    // A single worker, so the two good links are fetched after the refused one, one at a time.
    controller.settings().maxThreads = 1;

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // The record on the other server is looked up by its full URL in the tree's registry.
    LinkRecord* gone = controller.tree().registry().find(elsewhere);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->state(), LinkState::Failed);
    // One error line starts with "Error downloading <url> - "; the error text after it is not
    // checked.
    EXPECT_EQ(log.countContaining("Error downloading " + elsewhere + " - "), 1) << log.dump();
    EXPECT_EQ(requests("/a.html"), 1);
    EXPECT_EQ(requests("/b.html"), 1);
    // Only the refused link counts as failed; the crawl goes on with a.html and b.html.
    EXPECT_EQ(controller.stats().failed(), 1);
}

TEST_F(CrawlStatus, RefusedConnectionToTheRootServerAbortsTheCrawl)
{
    const std::string root = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";

    // The root itself is on the refusing port, so RunCrawl is given that full URL together with
    // CrawlTimeout.
    EXPECT_EQ(RunCrawl(controller, root, CrawlTimeout), CrawlOutcome::Aborted);

    EXPECT_EQ(log.countContaining("Error downloading " + root + " - "), 1) << log.dump();
    EXPECT_TRUE(log.contains("Download aborted."));
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
    // The aborted root is kept in the resume list, so the crawl can be started again later.
    EXPECT_EQ(controller.resumeListSize(), 1u);
}

} // namespace
} // namespace vorrabine::test
