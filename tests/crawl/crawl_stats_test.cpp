#include "crawl/crawl_stats.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorrabine {
namespace {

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
    stats.addTransferTime(12500.0);
    EXPECT_EQ(stats.summaryText(),
              "8 links processed, 3 binary, 5 html. 2 failed, 1 skipped (unchanged), 2.9Mb downloaded in 12s. "
              "Data transfer rate: 234Kb/sec.");
}

TEST(CrawlStats, SummaryWithoutNetworkBytesHasNoRate)
{
    CrawlStats stats;
    stats.countCompleted(true);
    EXPECT_EQ(stats.summaryText(),
              "1 links processed, 1 binary, 0 html. 0 failed, 0 skipped (unchanged), 0b downloaded in 0.0s. "
              "Data transfer rate: 0b/sec.");
}

TEST(CrawlStats, ResetStartsEveryCounterAgain)
{
    CrawlStats stats;
    stats.countCompleted(true);
    stats.countFailed();
    stats.countUnchanged();
    stats.countRemoved();
    stats.addBytes(10);
    stats.addTransferTime(10);
    stats.reset();
    EXPECT_EQ(stats.completed(), 0);
    EXPECT_EQ(stats.binary(), 0);
    EXPECT_EQ(stats.failed(), 0);
    EXPECT_EQ(stats.unchanged(), 0);
    EXPECT_EQ(stats.removed(), 0);
    EXPECT_EQ(stats.bytes(), 0u);
    EXPECT_EQ(stats.transferMs(), 0.0);
}

TEST(CrawlStats, RateIsTheMeanOfRecentSamples)
{
    CrawlStats stats;
    EXPECT_EQ(stats.averagedRate(), 0);
    EXPECT_EQ(stats.rateText(), "0b/sec");

    // 400 ms and 4000 bytes: a sample of 10000 bytes per second.
    stats.addTransferTime(400);
    stats.addBytes(4000);
    EXPECT_EQ(stats.averagedRate(), 10000);

    // Not more than 350 ms further: no new sample.
    stats.addTransferTime(350);
    stats.addBytes(100000);
    EXPECT_EQ(stats.averagedRate(), 10000);

    // Now 1000 ms after the last sample with 100000 + 20000 new bytes: 120000 per second.
    stats.addTransferTime(650);
    stats.addBytes(20000);
    EXPECT_EQ(stats.averagedRate(), (10000 + 120000) / 2);
    EXPECT_EQ(stats.rateText(), "63.5Kb/sec");

    // Time passes, no bytes arrive: no sample, the rate stays.
    stats.addTransferTime(5000);
    EXPECT_EQ(stats.averagedRate(), 65000);
}

TEST(CrawlStats, OnlyTheLastTwentySamplesCount)
{
    CrawlStats stats;
    for (std::size_t i = 0; i < CrawlStats::RateSampleCount; ++i) {
        stats.addTransferTime(1000);
        stats.addBytes(1000);
        ASSERT_EQ(stats.averagedRate(), 1000);
    }
    for (std::size_t i = 0; i < CrawlStats::RateSampleCount; ++i) {
        stats.addTransferTime(1000);
        stats.addBytes(3000);
        static_cast<void>(stats.averagedRate());
    }
    EXPECT_EQ(stats.averagedRate(), 3000);
}

TEST(CrawlStats, SecondCrawlSamplesFromItsOwnStart)
{
    CrawlStats stats;
    stats.addTransferTime(60000);
    stats.addBytes(6000000);
    EXPECT_EQ(stats.averagedRate(), 100000);

    stats.reset();
    EXPECT_EQ(stats.averagedRate(), 0);
    stats.addTransferTime(500);
    stats.addBytes(1000);
    EXPECT_EQ(stats.averagedRate(), 2000);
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
                stats.countCompleted(i % 2 == 0);
                stats.addBytes(3);
                stats.addTransferTime(0.5);
            }
        });
    }
    for (int i = 0; i < 1000; ++i)
        static_cast<void>(stats.averagedRate());
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(stats.completed(), 40000);
    EXPECT_EQ(stats.binary(), 20000);
    EXPECT_EQ(stats.bytes(), 120000u);
    EXPECT_DOUBLE_EQ(stats.transferMs(), 20000.0);
}

} // namespace
} // namespace vorrabine
