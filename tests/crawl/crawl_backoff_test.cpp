/*
 * Checks how the crawl treats a server that answers 429 or 503 with Retry-After. The link waits
 * out the pause while the one worker goes on with another server's pages, and the wait costs one
 * retry and is logged. A pause too far off is cut to 120 s and still lets a timed stop end the
 * crawl at once.
 */
#include "tests/crawl/crawl_fixture.h"

#include <chrono>

namespace vorrabine::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class CrawlBackOff : public CrawlFixture {};

// A server that asks for a pause gets it, for that link only: the one worker fetches
// another server's pages meanwhile, and the attempt counts against the retries.
TEST_F(CrawlBackOff, RetryAfterDelaysTheLinkWithoutHoldingUpOtherServers)
{
    TestServer other;
    // Guards both time lists, since the handlers run on the servers' threads and the test reads
    // the lists after the crawl.
    std::mutex lock;
    std::vector<Clock::time_point> limitedAsked;
    std::vector<Clock::time_point> otherAsked;
    other.server().Get(R"(/o\d.html)", [&](const httplib::Request&, httplib::Response& res) {
        // Each page of the other server takes 100 ms, so its five pages take about half a second,
        // well inside the 2 s pause.
        std::this_thread::sleep_for(100ms);
        std::lock_guard hold(lock);
        otherAsked.push_back(Clock::now());
        res.set_content("<html><body>other</body></html>", "text/html");
    });
    other.start();

    struct Case {
        int status;
        const char* message;
    };
    for (const Case& c : {Case{429, "Too many requests"}, Case{503, "Service temporarily unavailable"}}) {
        SCOPED_TRACE(c.status);
        const std::string path = "/limited" + std::to_string(c.status) + ".html";
        // c is copied into the handler. The handler refuses the first request of each crawl with
        // c.status and a 2 s pause, then serves the page; the count works because the list is
        // cleared before each crawl.
        serveWith(path, [&, c](const httplib::Request&, httplib::Response& res) {
            std::lock_guard hold(lock);
            limitedAsked.push_back(Clock::now());
            if (limitedAsked.size() == 1) {
                res.status = c.status;
                res.set_header("Retry-After", "2");
                return;
            }
            res.set_content("<html><body>at last</body></html>", "text/html");
        });
        std::string home = "<html><body><a href=\"" + path.substr(1) + "\">l</a>";
        for (int i = 0; i < 5; ++i)
            home += "<a href=\"" + other.url("/o" + std::to_string(i) + ".html") + "\">o</a>";
        serve("/" + std::to_string(c.status), home + "</body></html>");
        // With one worker, the other server's pages can only be fetched during the pause if the
        // wait does not hold that worker.
        controller.settings().maxThreads = 1;
        limitedAsked.clear();
        otherAsked.clear();

        EXPECT_EQ(crawl("/" + std::to_string(c.status)), CrawlOutcome::Complete);

        std::lock_guard hold(lock);
        ASSERT_EQ(limitedAsked.size(), 2u);
        const auto pause = limitedAsked[1] - limitedAsked[0];
        // At least 1.9 s, a little slack below the 2 s asked for.
        EXPECT_GE(pause, 1900ms);
        EXPECT_LT(pause, 5s);
        ASSERT_EQ(otherAsked.size(), 5u);
        EXPECT_LT(otherAsked.back(), limitedAsked[1]) << "the other server waited for the pause";
        EXPECT_EQ(record(path)->state(), LinkState::Complete);
        EXPECT_EQ(record(path)->retriesLeft(), CrawlController::RetryCount - 1);
        EXPECT_EQ(log.count("Retrying " + path + " - " + c.message + " (4 attempts remaining)"), 1) << log.dump();
        EXPECT_EQ(log.count("Server 127.0.0.1 asked for a pause (status " + std::to_string(c.status) + "): " + path
                            + " is asked for again in 2 s"),
                  1)
            << log.dump();
    }
    other.stop();
}

// A pause longer than two minutes is cut to two minutes and says so; stopping the crawl
// does not wait for it.
TEST_F(CrawlBackOff, LongPauseIsCutAndDoesNotHoldUpAStop)
{
    serve("/", R"(<html><body><a href="busy.html">b</a></body></html>)");
    serveWith("/busy.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        // A date far in the future asks for a pause much longer than 120 s.
        res.set_header("Retry-After", "Fri, 31 Dec 2100 23:59:59 GMT");
    });
    startServer();
    const auto started = Clock::now();
    // The run gets 3 s, far below the 120 s pause, so it ends Aborted; the 20 s bound shows the
    // stop did not sit out the pause.
    EXPECT_EQ(RunCrawl(controller, server.url("/"), 3s), CrawlOutcome::Aborted);
    EXPECT_LT(Clock::now() - started, 20s);
    EXPECT_EQ(requests("/busy.html"), 1);
    EXPECT_EQ(log.countContaining("/busy.html is asked for again in 120 s (it asked for "), 1) << log.dump();
    EXPECT_EQ(log.countContaining("120 s is the longest pause)"), 1) << log.dump();
    EXPECT_EQ(controller.resumeListSize(), 1u) << "the waiting link is kept for the next resume";
}

} // namespace
} // namespace vorrabine::test
