/*
 * Forwards every notification to the next sink, then counts only the crawl-finished ones under a
 * lock, so that take can consume them one at a time even when none was waited for.
 */
#include "app/crawl_finished_signal.h"

namespace vorrabine {

void CrawlFinishedSignal::notify(int code, LinkRecord* record)
{
    if (m_next)
        m_next->notify(code, record);
    if (code != static_cast<int>(ViewCode::CrawlFinished))
        return;
    std::lock_guard lock(m_lock);
    ++m_pending;
    m_changed.notify_all();
}

bool CrawlFinishedSignal::take(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    // The predicate returns at once when a notification is already pending, and it also guards
    // against spurious wakeups.
    if (!m_changed.wait_for(lock, timeout, [this] { return m_pending > 0; }))
        return false;
    --m_pending;
    return true;
}

} // namespace vorrabine
