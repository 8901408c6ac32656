/*
 * Keeps a bounded, mutex-guarded queue of log entries and an optional listener that sees each
 * entry before it is queued.
 */
#include "output/log_queue.h"

#include <algorithm>

namespace vorrabine {

LogQueue& LogQueue::instance()
{
    static LogQueue queue;
    return queue;
}

void LogQueue::append(std::string text)
{
    {
        std::lock_guard lock(m_listenerMutex);
        // The listener runs before the entry is queued and holds only its own lock, so take and
        // size are never blocked by it.
        if (m_listener)
            m_listener(text);
    }
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(text));
    // With MaxEntries at 250, the 251st entry drops the oldest one.
    while (m_entries.size() > MaxEntries)
        m_entries.pop_front();
}

std::vector<std::string> LogQueue::take(std::size_t maxCount)
{
    std::lock_guard lock(m_mutex);
    const std::size_t count = std::min(maxCount, m_entries.size());
    std::vector<std::string> taken;
    taken.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        taken.push_back(std::move(m_entries.front()));
        m_entries.pop_front();
    }
    return taken;
}

std::size_t LogQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void LogQueue::setListener(Listener listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
}

} // namespace vorrabine
