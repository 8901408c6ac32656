// Transfers are bounded: a trickling server by the speed floor, the time limit and a
// stop; a compressed body by the size it may decode to.

#include "tests/crawl/crawl_fixture.h"
#include "tests/support/compressed_body.h"

#include <filesystem>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A trickling transfer must end within this, though it would never end by itself.
constexpr auto Bounded = 20s;

// Every test here has /trickle.bin served. The tests differ only in which bound ends the transfer.
class CrawlTransferLimits : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        // One byte a second for as long as the client listens.
        serveWith("/trickle.bin", [](const httplib::Request&, httplib::Response& res) {
            // A chunked answer has no length, so it never ends on its own. Each call sleeps a
            // second and writes one byte, and the provider stops only when a write fails.
            res.set_chunked_content_provider("application/x-test", [](std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(1s);
                return sink.write("x", 1);
            });
        });
    }

    // Serves bytes exactly as given, with a content coding.
    void serveCoded(const std::string& path, const std::string& coded, const std::string& coding)
    {
        // The shared pointer keeps the bytes alive after the handler returns, because the provider
        // runs later. The fixed length sends them unchanged.
        auto held = std::make_shared<std::string>(coded);
        serveWith(path, [held, coding](const httplib::Request&, httplib::Response& res) {
            // With an empty coding no Content-Encoding is sent, so the body is treated as plain.
            if (!coding.empty())
                res.set_header("Content-Encoding", coding);
            res.set_content_provider(held->size(), "application/x-test",
                                     [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         // Never writes past the end, even when asked for more
                                         // than is left.
                                         return sink.write(held->data() + offset,
                                                           std::min(length, held->size() - offset));
                                     });
        });
    }
};

TEST_F(CrawlTransferLimits, ATransferBelowTheSpeedFloorFailsWithItsReason)
{
    // One byte a second stays below a floor of 100 bytes a second, so after 2 s below it the
    // transfer should fail.
    controller.settings().lowSpeedLimit = 100;
    controller.settings().lowSpeedTime = 2;
    const auto started = std::chrono::steady_clock::now();

    // The crawl itself completes. Only the root's download fails.
    EXPECT_EQ(crawl("/trickle.bin"), CrawlOutcome::Complete);

    EXPECT_LT(std::chrono::steady_clock::now() - started, Bounded);
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
    EXPECT_EQ(log.count("Error downloading " + server.url("/trickle.bin")
                        + " - The transfer was too slow: less than 100 bytes a second for 2 s"),
              1)
        << log.dump();
    // A transfer ended by the speed floor is not tried again.
    EXPECT_EQ(log.countContaining("Retrying"), 0) << log.dump();
    EXPECT_EQ(controller.stats().failed(), 1);
}

TEST_F(CrawlTransferLimits, TheTimeLimitEndsARunningTransfer)
{
    controller.settings().setFlag(Settings::timeLimit, true);
    // Unlike the speed floor, this limit covers the whole crawl.
    controller.settings().maxTotalTime = 2;
    const auto started = std::chrono::steady_clock::now();

    // The time limit aborts the crawl and leaves a stop requested, instead of just failing one
    // file.
    EXPECT_EQ(crawl("/trickle.bin"), CrawlOutcome::Aborted);

    EXPECT_LT(std::chrono::steady_clock::now() - started, Bounded);
    EXPECT_EQ(log.count("Time limit exceeded."), 1) << log.dump();
    EXPECT_TRUE(controller.stopRequested());
}

// A stop that lets current files finish waits a few seconds for them, not for ever.
TEST_F(CrawlTransferLimits, AStopThatLetsFilesFinishEndsATransferThatWouldNot)
{
    // The test depends on the default settings letting current files finish on a stop.
    ASSERT_TRUE(controller.settings().testFlag(Settings::finishCurrentOnStop));
    startServer();
    CrawlWaiter waiter;
    ASSERT_TRUE(BeginCrawl(controller, server.url("/trickle.bin"), waiter));
    // Waits until the server has seen the request, then a second more, so a transfer is running
    // when the stop comes.
    while (requests("/trickle.bin") == 0)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1s);
    const auto stopped = std::chrono::steady_clock::now();
    controller.stop(false);
    // stop(false) does not end the crawl at once. It moves to Stopping and gives running transfers
    // time to finish.
    ASSERT_EQ(controller.stopState(), StopState::Stopping);

    EXPECT_TRUE(waiter.wait(Bounded)) << log.dump();
    const auto took = std::chrono::steady_clock::now() - stopped;
    EXPECT_EQ(EndCrawl(controller, waiter), CrawlOutcome::Aborted);
    // The stop waited nearly the whole grace period, minus a second of slack, before cutting the
    // trickle.
    EXPECT_GE(took, std::chrono::milliseconds(CrawlController::StopGraceMs - 1000)) << "files get time to finish";
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
}

TEST_F(CrawlTransferLimits, ABodyPastTheSizeLimitsFailsAndLeavesNoFile)
{
    // Twenty megabytes of zeros gzip to a small fraction of that, far past 100 to 1.
    const std::string zeros(20 * 1024 * 1024, '\0');
    const std::string bomb = Gzip(zeros);
    // Text that compresses far better than 100 to 1, but stays under the 1 MB floor.
    const std::string page(900 * 1024, 'a');
    struct Case {
        std::string path;
        std::string body; // as sent
        std::string coding;
        std::uint32_t maxFileSizeKb;
        std::string failure; // the start of the logged reason; empty: saved whole
    };
    const std::vector<Case> cases = {
        {"/bomb.bin", bomb, "gzip", 0, "The body decodes to more than 100 times the bytes that came"},
        {"/small.bin", Gzip(page), "gzip", 0, ""},
        {"/capped.bin", bomb, "gzip", 512, "The body is larger than the limit of 0.5Mb"},
        {"/plain.bin", std::string(300 * 1024, 'p'), "", 200, "The body is larger than the limit of "},
        {"/under.bin", std::string(100 * 1024, 'u'), "", 200, ""},
    };
    for (const Case& c : cases)
        serveCoded(c.path, c.body, c.coding);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The limit is in kilobytes: 512 is reported as 0.5Mb. With 0 in the first two cases, the
        // bomb fails on the ratio rule and the 900 KB page passes.
        controller.settings().maxFileSize = c.maxFileSizeKb;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(crawl(c.path), CrawlOutcome::Complete);
        EXPECT_LT(std::chrono::steady_clock::now() - started, Bounded);
        // Drops the leading slash: "/bomb.bin" is saved as "bomb.bin".
        const fs::path file = savedPath(c.path.substr(1));
        if (c.failure.empty()) {
            EXPECT_EQ(controller.tree().root().state(), LinkState::Complete) << log.dump();
            EXPECT_TRUE(fs::exists(file));
            continue;
        }
        EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
        EXPECT_EQ(log.countContaining("Error downloading " + server.url(c.path) + " - " + c.failure), 1) << log.dump();
        // A transfer cut off by either limit leaves no partial copy behind.
        EXPECT_FALSE(fs::exists(file)) << "no partial file is left";
        EXPECT_EQ(controller.stats().failed(), 1);
    }
}

} // namespace
} // namespace vorrabine::test
