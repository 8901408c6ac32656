#include "crawl/crawl_stats.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using namespace std::chrono_literals;
using Clock = CrawlStats::Clock;

TEST(CrawlStats, SummaryLineCountsHtmlAsCompletedLessBinary)
{
    CrawlStats stats;
    for (int i = 0; i < 7; ++i)
        stats.countCompleted(i < 3);
    stats.countFailed();
    stats.countFailed();
    // An unchanged object is both processed and skipped.
    stats.countCompleted(false);
    stats.countUnchanged();
    stats.addBytes(3000000);
    const Clock::time_point t0 = Clock::now() - 1h;
    stats.transferBegan(t0);
    stats.transferEnded(t0 + 12500ms);
    EXPECT_EQ(stats.summaryText(),
              "8 links processed, 3 binary, 5 html. 2 failed, 1 skipped (unchanged), 2.9Mb downloaded in 12s. "
              "Data transfer rate: 234Kb/sec.");
}

// A continued crawl counts the bytes of its earlier run in the total; the rate is that of
// this run's bytes over this run's time.
TEST(CrawlStats, RestoredBytesCountInTheTotalButNotInTheRate)
{
    CrawlStats stats;
    stats.addRestoredBytes(3000000);
    stats.addBytes(3000000);
    const Clock::time_point t0 = Clock::now() - 1h;
    stats.transferBegan(t0);
    stats.transferEnded(t0 + 12500ms);
    EXPECT_EQ(stats.bytes(), 6000000u);
    EXPECT_EQ(stats.summaryText(),
              "0 links processed, 0 binary, 0 html. 0 failed, 0 skipped (unchanged), 5.7Mb downloaded in 12s. "
              "Data transfer rate: 234Kb/sec.");
    // A reset forgets what was restored.
    stats.reset();
    stats.addBytes(3000000);
    stats.transferBegan(t0);
    stats.transferEnded(t0 + 12500ms);
    EXPECT_NE(stats.summaryText().find("2.9Mb downloaded in 12s. Data transfer rate: 234Kb/sec."), std::string::npos)
        << stats.summaryText();
}

TEST(CrawlStats, SummaryWithoutNetworkBytesHasNoRate)
{
    CrawlStats stats;
    stats.countCompleted(true);
    EXPECT_EQ(stats.summaryText(),
              "1 links processed, 1 binary, 0 html. 0 failed, 0 skipped (unchanged), 0b downloaded in 0.0s. "
              "Data transfer rate: 0b/sec.");
}

// The time spent transferring is the time during which any transfer ran: transfers side by
// side count once, the gaps between them not at all, and a running one up to now.
TEST(CrawlStats, TransferTimeIsTheTimeAnyTransferRan)
{
    CrawlStats stats;
    const Clock::time_point t0 = Clock::now();
    stats.transferBegan(t0);
    stats.transferBegan(t0 + 1s);
    stats.transferEnded(t0 + 3s);
    EXPECT_DOUBLE_EQ(stats.transferMs(t0 + 3500ms), 3500.0) << "one still runs";
    stats.transferEnded(t0 + 4s);
    EXPECT_DOUBLE_EQ(stats.transferMs(t0 + 10s), 4000.0);
    stats.transferBegan(t0 + 10s);
    stats.transferEnded(t0 + 12s);
    EXPECT_DOUBLE_EQ(stats.transferMs(t0 + 20s), 6000.0);
    // An end with no transfer running (one began before a reset) changes nothing.
    stats.transferEnded(t0 + 30s);
    EXPECT_DOUBLE_EQ(stats.transferMs(t0 + 40s), 6000.0);
}

TEST(CrawlStats, ResetStartsEveryCounterAgain)
{
    CrawlStats stats;
    stats.countCompleted(true);
    stats.countFailed();
    stats.countUnchanged();
    stats.countRemoved();
    stats.addBytes(10);
    const Clock::time_point t0 = Clock::now();
    stats.transferBegan(t0);
    stats.transferEnded(t0 + 10ms);
    stats.transferBegan(t0 + 20ms);
    stats.reset();
    EXPECT_EQ(stats.completed(), 0);
    EXPECT_EQ(stats.binary(), 0);
    EXPECT_EQ(stats.failed(), 0);
    EXPECT_EQ(stats.unchanged(), 0);
    EXPECT_EQ(stats.removed(), 0);
    EXPECT_EQ(stats.bytes(), 0u);
    EXPECT_EQ(stats.transferMs(t0 + 1s), 0.0);
}

// The rate pane shows the rate of the last seconds, from the bytes as they arrive: a long
// transfer shows its rate while it runs, not only when a file is complete.
TEST(CrawlStats, RateIsThatOfTheLastSeconds)
{
    CrawlStats stats;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(stats.averagedRate(t0), 0) << "one point, nothing to compare";
    EXPECT_EQ(stats.rateText(t0 + 100ms), "0b/sec");

    // 640 KB a second, polled once a second.
    for (int second = 1; second <= 3; ++second) {
        stats.addBytes(640 * 1024);
        EXPECT_EQ(stats.averagedRate(t0 + std::chrono::seconds(second)), 640 * 1024) << second;
    }
    EXPECT_EQ(stats.rateText(t0 + 3s), "0.6Mb/sec");
    // Asked again at once: no new sample, about the same rate.
    EXPECT_NEAR(static_cast<double>(stats.averagedRate(t0 + 3s + 10ms)), 640 * 1024, 640.0 * 1024 / 100);

    // The transfer slows down: the window of the last five seconds follows.
    for (int second = 4; second <= 12; ++second) {
        stats.addBytes(64 * 1024);
        static_cast<void>(stats.averagedRate(t0 + std::chrono::seconds(second)));
    }
    EXPECT_EQ(stats.averagedRate(t0 + 12s), 64 * 1024);

    // Nothing more arrives: after a window the rate is 0.
    EXPECT_GT(stats.averagedRate(t0 + 14s), 0);
    EXPECT_EQ(stats.averagedRate(t0 + 17s), 0);
    EXPECT_EQ(stats.averagedRate(t0 + 30s), 0);
}

TEST(CrawlStats, SecondCrawlSamplesFromItsOwnStart)
{
    CrawlStats stats;
    const Clock::time_point t0 = Clock::now();
    static_cast<void>(stats.averagedRate(t0));
    stats.addBytes(6000000);
    EXPECT_EQ(stats.averagedRate(t0 + 60s), 100000);

    stats.reset();
    EXPECT_EQ(stats.averagedRate(t0 + 61s), 0);
    stats.addBytes(1000);
    EXPECT_EQ(stats.averagedRate(t0 + 61500ms), 2000);
}

TEST(CrawlStats, StatusPaneTexts)
{
    EXPECT_EQ(CrawlStats::pendingText(12, 3), "12 pending");
    EXPECT_EQ(CrawlStats::pendingText(0, 3), "3 to resume");
    EXPECT_EQ(CrawlStats::pendingText(0, 0), "0 to resume");
    EXPECT_EQ(CrawlStats::threadCountText(2), "2 threads");
    EXPECT_EQ(CrawlStats::noThreadsText(), "No threads");

    EXPECT_EQ(CrawlStats::timeText(false, true, 5000), " No download active ");
    EXPECT_EQ(CrawlStats::timeText(true, false, 5000), "No time limit.");
    EXPECT_EQ(CrawlStats::timeText(true, true, 125999), "2m 5s remaining");
    EXPECT_EQ(CrawlStats::timeText(true, true, 999), "0.0s remaining");
    EXPECT_EQ(CrawlStats::timeText(true, true, -4000), "0.0s remaining");
}

TEST(CrawlStats, WorkersCountWithoutLosingUpdates)
{
    CrawlStats stats;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&stats] {
            for (int i = 0; i < 10000; ++i) {
                TransferTiming timing;
                timing.start(stats);
                stats.countCompleted(i % 2 == 0);
                stats.addBytes(3);
            }
        });
    }
    for (int i = 0; i < 1000; ++i) {
        static_cast<void>(stats.averagedRate());
        static_cast<void>(stats.summaryText());
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(stats.completed(), 40000);
    EXPECT_EQ(stats.binary(), 20000);
    EXPECT_EQ(stats.bytes(), 120000u);
    // Every transfer ended: the clock stands still.
    const Clock::time_point now = Clock::now();
    EXPECT_DOUBLE_EQ(stats.transferMs(now), stats.transferMs(now + 1h));
}

} // namespace
} // namespace vorrabine
