#include "tests/crawl/crawl_fixture.h"

#include <algorithm>
#include <thread>

namespace vorrabine::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the status bar and the summary say of a transfer that takes seconds.
class CrawlTransferRate : public CrawlFixture {
protected:
    static constexpr std::size_t Chunk = std::size_t{64} * 1024;

    // A file of chunks of 64 KB, one every 100 ms: 640 KB a second.
    void serveSlowly(const std::string& path, std::size_t chunks)
    {
        serveWith(path, [chunks](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(chunks * Chunk, "application/octet-stream",
                                     [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(100ms);
                                         const std::string chunk(std::min(length, Chunk), 'b');
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
    }

    // The rates the rate pane shows, asked for four times a second as long as the crawl
    // runs or until the time given has passed.
    std::vector<std::int64_t> pollRates(CrawlWaiter& waiter, std::chrono::milliseconds longest)
    {
        std::vector<std::int64_t> rates;
        const auto until = Clock::now() + longest;
        while (Clock::now() < until && !waiter.wait(250ms))
            rates.push_back(controller.stats().averagedRate());
        return rates;
    }
};

TEST_F(CrawlTransferRate, TheRatePaneShowsASlowTransferWhileItRuns)
{
    serveSlowly("/slow.bin", 30); // 1.9 MB in three seconds
    startServer();

    CrawlWaiter waiter;
    ASSERT_TRUE(BeginCrawl(controller, server.url("/slow.bin"), waiter));
    const std::vector<std::int64_t> rates = pollRates(waiter, 60s);
    ASSERT_EQ(EndCrawl(controller, waiter), CrawlOutcome::Complete) << log.dump();

    ASSERT_GE(rates.size(), 8u);
    // From the first second on, every reading is near 640 KB a second.
    for (std::size_t i = 4; i + 1 < rates.size(); ++i) {
        EXPECT_GT(rates[i], 200 * 1024) << "reading " << i;
        EXPECT_LT(rates[i], 2 * 1024 * 1024) << "reading " << i;
    }
    EXPECT_EQ(controller.stats().bytes(), 30 * Chunk);
    // The summary's time is the transfer's, about three seconds.
    EXPECT_GT(controller.stats().transferMs(), 2500.0) << controller.stats().summaryText();
    EXPECT_LT(controller.stats().transferMs(), 10000.0) << controller.stats().summaryText();
}

TEST_F(CrawlTransferRate, ATransferStoppedHalfWayCountsWhatItTook)
{
    serveSlowly("/long.bin", 300); // thirty seconds
    startServer();

    CrawlWaiter waiter;
    ASSERT_TRUE(BeginCrawl(controller, server.url("/long.bin"), waiter));
    const std::vector<std::int64_t> rates = pollRates(waiter, 2000ms);
    controller.stop(true);
    waiter.wait(std::nullopt);
    ASSERT_EQ(EndCrawl(controller, waiter), CrawlOutcome::Aborted);

    ASSERT_FALSE(rates.empty());
    EXPECT_GT(rates.back(), 200 * 1024);
    const std::uint64_t bytes = controller.stats().bytes();
    EXPECT_GT(bytes, 10 * Chunk);
    EXPECT_LT(bytes, 100 * Chunk);
    const double ms = controller.stats().transferMs();
    EXPECT_GT(ms, 1500.0) << controller.stats().summaryText();
    EXPECT_LT(ms, 5000.0) << controller.stats().summaryText();
    // 640 KB a second, not the bytes over a fraction of a second.
    const double rate = static_cast<double>(bytes) / (ms / 1000.0);
    EXPECT_GT(rate, 200.0 * 1024) << controller.stats().summaryText();
    EXPECT_LT(rate, 2.0 * 1024 * 1024) << controller.stats().summaryText();
}

} // namespace
} // namespace vorrabine::test
