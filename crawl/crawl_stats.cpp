#include "crawl/crawl_stats.h"

#include "output/format.h"

#include <cstdio>
#include <limits>

namespace vorrabine {
namespace {

std::int64_t asSignedBytes(std::uint64_t bytes)
{
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > most ? most : bytes);
}

} // namespace

void CrawlStats::reset()
{
    m_bytes.store(0, std::memory_order_relaxed);
    m_transferMs.store(0.0, std::memory_order_relaxed);
    m_completed.store(0, std::memory_order_relaxed);
    m_binary.store(0, std::memory_order_relaxed);
    m_failed.store(0, std::memory_order_relaxed);
    m_unchanged.store(0, std::memory_order_relaxed);
    m_removed.store(0, std::memory_order_relaxed);
    m_refused.store(0, std::memory_order_relaxed);
    m_writeFailures.store(0, std::memory_order_relaxed);

    std::lock_guard lock(m_samplerLock);
    m_samples.fill(0);
    m_sampleIndex = 0;
    // The totals start again at 0, so the sampler's reference point must too: otherwise a
    // second crawl would take no sample until it had outgrown the first one's totals.
    m_msAtLastSample = 0.0;
    m_bytesAtLastSample = 0;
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
    const std::string rate = FormatRate(total, seconds);

    char text[512];
    std::snprintf(text, sizeof text,
                  "%d links processed, %d binary, %d html. %d failed, %d skipped (unchanged), %s downloaded in %s. "
                  "Data transfer rate: %s/sec.",
                  done, binaries, done - binaries, failed(), unchanged(), size.c_str(), duration.c_str(),
                  rate.c_str());
    return text;
}

std::int64_t CrawlStats::averagedRate()
{
    const double nowMs = transferMs();
    const std::uint64_t nowBytes = bytes();

    std::lock_guard lock(m_samplerLock);
    const double intervalMs = nowMs - m_msAtLastSample;
    if (intervalMs > MinSampleIntervalMs && nowBytes != m_bytesAtLastSample) {
        // The totals only grow within a crawl; a reset in between is covered by reset().
        const double grown = static_cast<double>(nowBytes) - static_cast<double>(m_bytesAtLastSample);
        const double rate = grown / (intervalMs * 0.001);
        m_samples[m_sampleIndex] = rate > 0 ? static_cast<std::int64_t>(rate) : 0;
        m_sampleIndex = (m_sampleIndex + 1) % RateSampleCount;
        m_msAtLastSample = nowMs;
        m_bytesAtLastSample = nowBytes;
    }

    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::int64_t sample : m_samples) {
        if (sample != 0) {
            sum += sample;
            ++count;
        }
    }
    return count == 0 ? 0 : sum / count;
}

std::string CrawlStats::rateText()
{
    return FormatSize(averagedRate()) + "/sec";
}

std::string CrawlStats::pendingText(std::size_t queued, std::size_t toResume)
{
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
