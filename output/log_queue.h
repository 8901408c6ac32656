#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// The entries waiting for the user-interface thread. Workers append at the tail; the
// log bar's timer (or the headless loop) takes from the head. When nobody drains it,
// only the newest entries are kept; the log file has them all.
class LogQueue {
public:
    // Entries kept after an append; older ones are dropped from the head.
    static constexpr std::size_t MaxEntries = 250;

    // Receives every entry as it is queued, on the logging thread. Calls are serialised,
    // so a listener that prints never interleaves two entries. It must not call Log.
    using Listener = std::function<void(std::string_view text)>;

    // The process-wide queue that Log fills.
    static LogQueue& instance();

    LogQueue() = default;
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    void append(std::string text);

    // Removes and returns up to maxCount entries from the head, oldest first.
    std::vector<std::string> take(std::size_t maxCount);
    std::vector<std::string> takeAll() { return take(std::numeric_limits<std::size_t>::max()); }

    std::size_t size() const;

    // Replaces the listener; an empty function removes it.
    void setListener(Listener listener);

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_entries;

    // Separate from m_mutex so that a slow listener never holds up the drain.
    std::mutex m_listenerMutex;
    Listener m_listener;
};

} // namespace vorrabine
