#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace vorrabine {

// The counters and totals of the current crawl and the status texts made from them.
// Workers add to the counters while the user-interface thread reads them, so each one is
// atomic; the transfer clock and the rate sampler have a lock of their own.
class CrawlStats {
public:
    using Clock = std::chrono::steady_clock;

    // The rate pane shows the rate over about this much of the last time.
    static constexpr Clock::duration RateWindow = std::chrono::seconds(5);
    // A new rate sample is taken when the last one is at least this old.
    static constexpr Clock::duration SampleInterval = std::chrono::milliseconds(250);

    // Clears every counter, total and rate sample; run at the start of each crawl.
    void reset();

    // Bytes that crossed the network (not a local copy, not a cache hit), counted as they
    // arrive.
    void addBytes(std::uint64_t bytes) { m_bytes.fetch_add(bytes, std::memory_order_relaxed); }
    // Bytes an earlier run of a continued crawl brought: they count in the total, but not
    // in the rate, whose time is this run's.
    void addRestoredBytes(std::uint64_t bytes)
    {
        m_bytes.fetch_add(bytes, std::memory_order_relaxed);
        m_restoredBytes.fetch_add(bytes, std::memory_order_relaxed);
    }
    // The transfer clock: the time spent transferring is the time during which at least one
    // network transfer runs, so that transfers side by side are not counted twice. Each
    // began transfer ends once (see TransferTiming); one that a Stop broke off counts what
    // it took.
    void transferBegan(Clock::time_point now = Clock::now());
    void transferEnded(Clock::time_point now = Clock::now());
    void countCompleted(bool binary);
    void countFailed() { m_failed.fetch_add(1, std::memory_order_relaxed); }
    void countUnchanged() { m_unchanged.fetch_add(1, std::memory_order_relaxed); }
    void countRemoved() { m_removed.fetch_add(1, std::memory_order_relaxed); }
    // A page handed to the renderer: saved as rendered, or as fetched after a failure.
    void countRendered(bool rendered)
    {
        (rendered ? m_rendered : m_renderFailures).fetch_add(1, std::memory_order_relaxed);
    }
    // A failed record that a rule refused (robots.txt), not the server or the network.
    void countRefused() { m_refused.fetch_add(1, std::memory_order_relaxed); }
    // A local file that could not be opened or written.
    void countWriteFailure() { m_writeFailures.fetch_add(1, std::memory_order_relaxed); }

    std::uint64_t bytes() const { return m_bytes.load(std::memory_order_relaxed); }
    // The time spent transferring up to now, running transfers included.
    double transferMs(Clock::time_point now = Clock::now()) const;
    int completed() const { return m_completed.load(std::memory_order_relaxed); }
    int binary() const { return m_binary.load(std::memory_order_relaxed); }
    int failed() const { return m_failed.load(std::memory_order_relaxed); }
    int unchanged() const { return m_unchanged.load(std::memory_order_relaxed); }
    int removed() const { return m_removed.load(std::memory_order_relaxed); }
    int rendered() const { return m_rendered.load(std::memory_order_relaxed); }
    int renderFailures() const { return m_renderFailures.load(std::memory_order_relaxed); }
    int refused() const { return m_refused.load(std::memory_order_relaxed); }
    int writeFailures() const { return m_writeFailures.load(std::memory_order_relaxed); }

    // "%d links processed, %d binary, %d html. %d failed, %d skipped (unchanged), %s
    // downloaded in %s. Data transfer rate: %s/sec." with the time spent transferring (in
    // this run: the rate leaves out restored bytes).
    std::string summaryText() const;

    // The rate of the last seconds in bytes per second: the bytes counted since the newest
    // sample that is at least RateWindow old (the oldest one while none is), over the time
    // since it. Each call may take a sample; 0 before there are two points to compare.
    std::int64_t averagedRate(Clock::time_point now = Clock::now());
    // "%s/sec" with that rate; the status bar's rate pane and the progress line while a
    // crawl runs, which ask for it about once a second.
    std::string rateText(Clock::time_point now = Clock::now());

    // "%d pending" with the queue length; when the queue is empty, "%d to resume".
    static std::string pendingText(std::size_t queued, std::size_t toResume);
    // "%d threads" with the number of running workers.
    static std::string threadCountText(int activeWorkers);
    // What the thread pane shows before the first crawl.
    static std::string noThreadsText();
    // "%s remaining" while a crawl with a time limit runs, "No time limit." while one
    // without runs, " No download active " otherwise.
    static std::string timeText(bool crawlRunning, bool timeLimit, std::int64_t millisecondsLeft);

private:
    struct Sample {
        Clock::time_point when;
        std::uint64_t bytes = 0;
    };

    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<std::uint64_t> m_restoredBytes{0};
    std::atomic<int> m_completed{0};
    std::atomic<int> m_binary{0};
    std::atomic<int> m_failed{0};
    std::atomic<int> m_unchanged{0};
    std::atomic<int> m_removed{0};
    std::atomic<int> m_rendered{0};
    std::atomic<int> m_renderFailures{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_writeFailures{0};

    mutable std::mutex m_clockLock;
    int m_transfers = 0;           // running now
    Clock::time_point m_busySince; // when the running ones began, while there are any
    Clock::duration m_busy{};      // of the transfers before

    std::mutex m_samplerLock;
    std::deque<Sample> m_samples; // oldest first, at most RateWindow / SampleInterval + 2
    std::int64_t m_lastRate = 0;
};

// One network transfer's share of the transfer clock: from start() (the first block; a
// second call changes nothing) to stop() or the end of the object.
class TransferTiming {
public:
    TransferTiming() = default;
    ~TransferTiming() { stop(); }
    TransferTiming(const TransferTiming&) = delete;
    TransferTiming& operator=(const TransferTiming&) = delete;

    void start(CrawlStats& stats)
    {
        if (m_stats)
            return;
        m_stats = &stats;
        stats.transferBegan();
    }
    bool running() const { return m_stats != nullptr; }
    void stop()
    {
        if (m_stats)
            m_stats->transferEnded();
        m_stats = nullptr;
    }

private:
    CrawlStats* m_stats = nullptr; // while running
};

} // namespace vorrabine
