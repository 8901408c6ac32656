#include "tests/crawl/crawl_fixture.h"

#include <thread>

namespace vorrabine::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CrawlStop : public CrawlFixture {
protected:
    // A page of a hundred read blocks, saved by a first crawl without pauses.
    void saveLargePage()
    {
        serve("/",
              "<html><head><title>Large</title></head><body>" + std::string(100 * ThreadBuffer::ReadBufferSize, 'x')
                  + "</body></html>");
        ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    }

    // A controller that reads the saved copies, pausing as the user's settings say.
    void readCopies(CrawlController& again, std::uint32_t workerPause)
    {
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().setFlag(Settings::resumeLocalFiles, true);
        again.settings().workerPause = workerPause;
    }
};

// The worker pause spares servers: a copy on disk is read without one per block, so that
// re-reading a saved page costs one pause, not one for each 4 KB.
TEST_F(CrawlStop, ReReadingASavedPageCostsOnePause)
{
    saveLargePage();
    CrawlController again;
    readCopies(again, 300);

    const auto began = Clock::now();
    ASSERT_EQ(RunCrawl(again, server.url("/"), 10s), CrawlOutcome::Complete) << log.dump();
    const auto took = Clock::now() - began;
    EXPECT_TRUE(again.tree().root().hasFlags(LinkFlag::FromLocalCopy));
    EXPECT_EQ(again.tree().root().title(), "Large");
    EXPECT_EQ(requests("/"), 1) << "the copy was read, not the network";
    EXPECT_LT(took, 1500ms) << "a hundred blocks, at most one pause of 300 ms";
}

// Stop (which lets current files end) takes effect within a second while a saved page is read.
TEST_F(CrawlStop, StopEndsTheReReadingOfASavedPageWithinASecond)
{
    saveLargePage();
    CrawlController again;
    readCopies(again, Settings::MaxWorkerPause);
    ASSERT_TRUE(again.settings().testFlag(Settings::finishCurrentOnStop));

    CrawlWaiter waiter;
    ASSERT_TRUE(BeginCrawl(again, server.url("/"), waiter));
    std::this_thread::sleep_for(300ms);
    const auto stopped = Clock::now();
    again.stop(false);
    const bool ended = waiter.wait(1000ms);
    const auto took = Clock::now() - stopped;
    if (!ended) {
        again.stop(true);
        waiter.wait(std::nullopt);
    }
    EndCrawl(again, waiter);
    EXPECT_TRUE(ended) << "the crawl still ran a second after the stop";
    EXPECT_LT(took, 1000ms);
}

// The pause after each link ends at once on Stop.
TEST_F(CrawlStop, StopEndsThePauseBetweenLinksAtOnce)
{
    serve("/", "<html><body>one page</body></html>");
    controller.settings().workerPause = Settings::MaxWorkerPause;
    startServer();

    CrawlWaiter waiter;
    ASSERT_TRUE(BeginCrawl(controller, server.url("/"), waiter));
    const auto deadline = Clock::now() + 10s;
    while (controller.tree().root().state() != LinkState::Complete && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(controller.tree().root().state(), LinkState::Complete);
    // The worker now pauses for a second before it looks for the next link.
    const auto stopped = Clock::now();
    controller.stop(false);
    const bool ended = waiter.wait(5000ms);
    const auto took = Clock::now() - stopped;
    EndCrawl(controller, waiter);
    EXPECT_TRUE(ended);
    EXPECT_LT(took, 400ms) << "the pause went on after the stop";
}

// A record that a worker sends back to the queue (a redirect, a retry) after the user
// stopped: it waits in the resume list, and a new root forgets it with the old tree.
TEST_F(CrawlStop, ARecordSentBackAfterAStopIsKeptForResumingAndANewRootForgetsIt)
{
    struct Case {
        const char* folder;
        int status;
    };
    const Case cases[] = {{"/moved/", 302}, {"/busy/", 503}};
    for (const Case& c : cases) {
        const std::string folder = c.folder;
        const int status = c.status;
        serve(folder, R"(<html><body><a href="object.html">object</a></body></html>)");
        serveWith(folder + "object.html", [this, folder, status](const httplib::Request&, httplib::Response& res) {
            controller.stop(false);
            if (status == 302)
                res.set_redirect(server.url(folder + "target.html"), 302);
            else
                res.status = status;
        });
        serve(folder + "target.html", "<html><body>target</body></html>");
    }
    serve("/other/", "<html><body>other</body></html>");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string folder = c.folder;
        EXPECT_EQ(crawl(folder), CrawlOutcome::Aborted) << log.dump();
        EXPECT_EQ(controller.queuedCount(), 0u) << "a stopped queue holds nothing";
        EXPECT_EQ(controller.resumeListSize(), 1u);

        // A new root deletes the old records; the next start must not meet one of them.
        ASSERT_EQ(crawl("/other/"), CrawlOutcome::Complete) << log.dump();
        EXPECT_EQ(saved("other/index.html"), "<html><body>other</body></html>");
        EXPECT_EQ(requests(folder + "target.html"), 0);
    }
}

} // namespace
} // namespace vorrabine::test
