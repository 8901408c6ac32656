/*
 * Workers feed the counters, the transfer clock and the rate sampler, and the status texts read
 * them back. Calling reset before a crawl clears all three together, including the clock's count
 * of running transfers, so a transfer begun before the reset that ends after it adds nothing.
 */
#include "crawl/crawl_stats.h"

#include "output/format.h"

#include <cstdio>
#include <limits>

namespace vorrabine {
namespace {

std::int64_t asSignedBytes(std::uint64_t bytes)
{
    // A total above the largest int64 is clamped to that value rather than wrapping to a negative
    // number in the cast.
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > most ? most : bytes);
}

} // namespace

void CrawlStats::reset()
{
    m_bytes.store(0, std::memory_order_relaxed);
    m_restoredBytes.store(0, std::memory_order_relaxed);
    m_completed.store(0, std::memory_order_relaxed);
    m_binary.store(0, std::memory_order_relaxed);
    m_failed.store(0, std::memory_order_relaxed);
    m_unchanged.store(0, std::memory_order_relaxed);
    m_removed.store(0, std::memory_order_relaxed);
    m_rendered.store(0, std::memory_order_relaxed);
    m_renderFailures.store(0, std::memory_order_relaxed);
    m_refused.store(0, std::memory_order_relaxed);
    m_writeFailures.store(0, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_clockLock);
        m_transfers = 0;
        m_busy = Clock::duration::zero();
    }
    std::lock_guard lock(m_samplerLock);
    // The totals start again at 0, so the samples of the last crawl would give a rate
    // below zero.
    m_samples.clear();
    m_lastRate = 0;
}

void CrawlStats::transferBegan(Clock::time_point now)
{
    std::lock_guard lock(m_clockLock);
    // Only the first of a set of overlapping transfers opens the busy span. For example, transfers
    // begun at 0 s and 1 s and ended at 3 s and 4 s add 4 s, not 6 s.
    if (m_transfers++ == 0)
        m_busySince = now;
}

void CrawlStats::transferEnded(Clock::time_point now)
{
    std::lock_guard lock(m_clockLock);
    // A transfer that began before a reset has nothing left to end.
    if (m_transfers == 0)
        return;
    // The time is added only when the last running transfer ends, and never when the clock reading
    // is not after the span's start.
    if (--m_transfers == 0 && now > m_busySince)
        m_busy += now - m_busySince;
}

double CrawlStats::transferMs(Clock::time_point now) const
{
    std::lock_guard lock(m_clockLock);
    Clock::duration busy = m_busy;
    if (m_transfers > 0 && now > m_busySince)
        busy += now - m_busySince;
    return std::chrono::duration<double, std::milli>(busy).count();
}

void CrawlStats::countCompleted(bool binary)
{
    m_completed.fetch_add(1, std::memory_order_relaxed);
    if (binary)
        m_binary.fetch_add(1, std::memory_order_relaxed);
}

std::string CrawlStats::summaryText() const
{
    const int done = completed();
    const int binaries = binary();
    const std::int64_t total = asSignedBytes(bytes());
    const double seconds = transferMs() * 0.001;
    const std::string size = FormatSize(total);
    const std::string duration = FormatDuration(seconds);
    const std::string rate =
        FormatRate(total - asSignedBytes(m_restoredBytes.load(std::memory_order_relaxed)), seconds);

    char text[512];
    std::snprintf(text, sizeof text,
                  "%d links processed, %d binary, %d html. %d failed, %d skipped (unchanged), %s downloaded in %s. "
                  "Data transfer rate: %s/sec.",
                  done, binaries, done - binaries, failed(), unchanged(), size.c_str(), duration.c_str(), rate.c_str());
    return text;
}

std::int64_t CrawlStats::averagedRate(Clock::time_point now)
{
    const std::uint64_t nowBytes = bytes();
    std::lock_guard lock(m_samplerLock);
    // A sample is taken on the first call and after that at most once per SampleInterval. For
    // example, calls at 0, 100 and 300 ms keep samples at 0 and 300 ms.
    if (m_samples.empty() || now - m_samples.back().when >= SampleInterval)
        m_samples.push_back({now, nowBytes});
    // The newest sample at least a window old is the one compared with; older ones go.
    while (m_samples.size() >= 2 && now - m_samples[1].when >= RateWindow)
        m_samples.pop_front();
    const Sample& from = m_samples.front();
    const Clock::duration span = now - from.when;
    // Right after the first sample the span is shorter than SampleInterval, so the last rate (0
    // after a reset) is returned instead of dividing by a tiny span.
    if (span < SampleInterval)
        return m_lastRate; // asked again too soon to tell
    // A total that has not grown gives 0 rather than wrapping in the unsigned subtraction. For
    // example, 3,000,000 bytes over 6 s gives 500000.
    const double grown = nowBytes > from.bytes ? static_cast<double>(nowBytes - from.bytes) : 0.0;
    m_lastRate = static_cast<std::int64_t>(grown / std::chrono::duration<double>(span).count());
    return m_lastRate;
}

std::string CrawlStats::rateText(Clock::time_point now)
{
    return FormatSize(averagedRate(now)) + "/sec";
}

std::string CrawlStats::pendingText(std::size_t queued, std::size_t toResume)
{
    // A non-zero queue is shown even when links also wait to resume; the resume count appears only
    // once the queue is empty.
    if (queued != 0)
        return std::to_string(queued) + " pending";
    return std::to_string(toResume) + " to resume";
}

std::string CrawlStats::threadCountText(int activeWorkers)
{
    return std::to_string(activeWorkers) + " threads";
}

std::string CrawlStats::noThreadsText()
{
    return "No threads";
}

std::string CrawlStats::timeText(bool crawlRunning, bool timeLimit, std::int64_t millisecondsLeft)
{
    if (!crawlRunning)
        return " No download active ";
    if (!timeLimit)
        return "No time limit.";
    // The limit is checked only when a worker takes a link, so the crawl can run a little
    // past it; the pane then shows no time left rather than a negative duration.
    const std::int64_t seconds = millisecondsLeft > 0 ? millisecondsLeft / 1000 : 0;
    return FormatDuration(static_cast<double>(seconds)) + " remaining";
}

} // namespace vorrabine
