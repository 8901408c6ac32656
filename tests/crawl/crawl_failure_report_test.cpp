// Each link that fails says why in one log line and counts as failed; a retry is
// announced only when one follows, and a passing server fault is asked for again.

#include "tests/crawl/crawl_fixture.h"

#include "crawl/download_step.h"

#include <atomic>
#include <memory>

namespace vorrabine::test {
namespace {

using namespace std::chrono_literals;

class CrawlFailureReport : public CrawlFixture {};

TEST_F(CrawlFailureReport, EveryFailedLinkLogsItsCauseOnceAndCountsAsFailed)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/elsewhere.html";
    serve("/",
          R"(<html><body><a href="/basic.html">b</a> <a href="/digest.html">d</a>)"
          R"( <a href="/loop.html">l</a> <a href="/ping.html">p</a>)"
          R"( <a href="/tick.html">t</a> <a href="/tock.html">t</a>)"
          R"( <a href=")"
              + closed + R"(">c</a></body></html>)");
    serveWith("/basic.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"x\"");
    });
    serveWith("/digest.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Digest realm=\"x\", nonce=\"abc\", qop=\"auth\"");
    });
    serveWith("/loop.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/loop.html"), 302);
    });
    serveWith("/ping.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/pong.html"), 301);
    });
    serveWith("/pong.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/ping.html"), 301);
    });

    // A loop between two links of the page: each has a record of its own.
    serveWith("/tick.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/tock.html"), 302);
    });
    serveWith("/tock.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/tick.html"), 302);
    });

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    struct Expected {
        std::string path; // of the record, as first found
        std::string logPart;
    };
    const std::vector<Expected> failures = {
        {"/basic.html", "Status: HTTP_STATUS_DENIED - " + server.url("/basic.html")},
        {"/digest.html", "Status: HTTP_STATUS_DENIED - " + server.url("/digest.html")},
        {"/loop.html", "Redirect loop - " + server.url("/loop.html")},
        {"/ping.html", "Redirect loop - "},
        {"/tick.html", "Redirect loop - " + server.url("/tick.html") + " redirected to " + server.url("/tock.html")},
        {"/tock.html", "Redirect loop - " + server.url("/tock.html") + " redirected to " + server.url("/tick.html")},
        {"", "Error downloading " + closed + " - "},
    };
    for (const Expected& failure : failures) {
        SCOPED_TRACE(failure.logPart);
        EXPECT_GE(log.countContaining(failure.logPart), 1) << log.dump();
        if (!failure.path.empty()) {
            ASSERT_NE(record(failure.path), nullptr);
            EXPECT_EQ(record(failure.path)->state(), LinkState::Failed);
        }
    }
    EXPECT_EQ(log.countContaining("Redirect loop - "), 4) << log.dump();
    EXPECT_EQ(controller.stats().failed(), 7) << controller.stats().summaryText();
    EXPECT_EQ(log.countContaining("Retrying"), 0) << "nothing here is retried\n" << log.dump();
}

TEST_F(CrawlFailureReport, APassingServerFaultIsAskedForAgainAfterAPause)
{
    struct Case {
        int status;
        int faults;             // answers with the status before the page
        const char* retryAfter; // the server's own pause, or none
        int expectedRequests;
        bool saved;
    };
    const Case cases[] = {
        {500, 1, nullptr, 2, true},
        {502, 2, nullptr, 3, true},
        {504, 1, "1", 2, true},
        {500, 100, nullptr, 3, false},
    };
    const auto pathOf = [](std::size_t n) { return "/fault" + std::to_string(n) + ".html"; };
    std::vector<std::shared_ptr<std::atomic<int>>> answered;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case c = cases[n];
        answered.push_back(std::make_shared<std::atomic<int>>(0));
        serveWith(pathOf(n), [c, count = answered.back()](const httplib::Request&, httplib::Response& res) {
            if (count->fetch_add(1) < c.faults) {
                res.status = c.status;
                if (c.retryAfter)
                    res.set_header("Retry-After", c.retryAfter);
                return;
            }
            res.set_content("<html>back</html>", "text/html");
        });
    }
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        const std::string path = pathOf(n);
        SCOPED_TRACE(path);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(crawl(path), CrawlOutcome::Complete);
        const auto took = std::chrono::steady_clock::now() - started;

        EXPECT_EQ(requests(path), c.expectedRequests) << log.dump();
        EXPECT_EQ(controller.tree().root().state(), c.saved ? LinkState::Complete : LinkState::Failed);
        EXPECT_EQ(log.countContaining("Retrying " + path + " in "), c.expectedRequests - 1) << log.dump();
        // One second before the first retry, two before the second.
        EXPECT_GE(took, c.expectedRequests == 3 ? 3s : 1s);
        if (c.saved) {
            EXPECT_EQ(saved(path.substr(1)), "<html>back</html>");
        } else {
            EXPECT_EQ(log.count(StatusLineText(c.status, server.url(path))), 1) << log.dump();
            EXPECT_EQ(controller.stats().failed(), 1);
        }
    }
}

} // namespace
} // namespace vorrabine::test
