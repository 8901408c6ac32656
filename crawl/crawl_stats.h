#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace vorrabine {

// The counters and totals of the current crawl and the status texts made from them.
// Workers add to the counters while the user-interface thread reads them, so each one is
// atomic; the rate sampler belongs to the user-interface thread and has a lock of its own.
class CrawlStats {
public:
    static constexpr std::size_t RateSampleCount = 20;
    // A new rate sample needs at least this much more transfer time than the last one.
    static constexpr double MinSampleIntervalMs = 350.0;

    // Clears every counter, total and rate sample; run at the start of each crawl.
    void reset();

    // A network transfer (not a local copy, not a cache hit) of this many bytes.
    void addBytes(std::uint64_t bytes) { m_bytes.fetch_add(bytes, std::memory_order_relaxed); }
    void addTransferTime(double milliseconds) { m_transferMs.fetch_add(milliseconds, std::memory_order_relaxed); }
    void countCompleted(bool binary);
    void countFailed() { m_failed.fetch_add(1, std::memory_order_relaxed); }
    void countUnchanged() { m_unchanged.fetch_add(1, std::memory_order_relaxed); }
    void countRemoved() { m_removed.fetch_add(1, std::memory_order_relaxed); }
    // A failed record that a rule refused (robots.txt), not the server or the network.
    void countRefused() { m_refused.fetch_add(1, std::memory_order_relaxed); }
    // A local file that could not be opened or written.
    void countWriteFailure() { m_writeFailures.fetch_add(1, std::memory_order_relaxed); }

    std::uint64_t bytes() const { return m_bytes.load(std::memory_order_relaxed); }
    double transferMs() const { return m_transferMs.load(std::memory_order_relaxed); }
    int completed() const { return m_completed.load(std::memory_order_relaxed); }
    int binary() const { return m_binary.load(std::memory_order_relaxed); }
    int failed() const { return m_failed.load(std::memory_order_relaxed); }
    int unchanged() const { return m_unchanged.load(std::memory_order_relaxed); }
    int removed() const { return m_removed.load(std::memory_order_relaxed); }
    int refused() const { return m_refused.load(std::memory_order_relaxed); }
    int writeFailures() const { return m_writeFailures.load(std::memory_order_relaxed); }

    // "%d links processed, %d binary, %d html. %d failed, %d skipped (unchanged), %s
    // downloaded in %s. Data transfer rate: %s/sec."
    std::string summaryText() const;

    // Takes a rate sample when the transfer time grew by more than MinSampleIntervalMs and
    // bytes arrived since the last one; gives the mean of the non-zero samples in bytes per
    // second, 0 when there is none.
    std::int64_t averagedRate();
    // "%s/sec" with the averaged rate; the status bar's rate pane while a crawl runs.
    std::string rateText();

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
    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<double> m_transferMs{0.0};
    std::atomic<int> m_completed{0};
    std::atomic<int> m_binary{0};
    std::atomic<int> m_failed{0};
    std::atomic<int> m_unchanged{0};
    std::atomic<int> m_removed{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_writeFailures{0};

    std::mutex m_samplerLock;
    std::array<std::int64_t, RateSampleCount> m_samples{};
    std::size_t m_sampleIndex = 0;
    double m_msAtLastSample = 0.0;
    std::uint64_t m_bytesAtLastSample = 0;
};

} // namespace vorrabine
