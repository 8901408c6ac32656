#pragma once

#include "crawl/view_sink.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vorrabine {

// Hands the crawl-finished notification from the worker that sends it to a thread that
// waits for it (the command-line loop, a test), passing every notification on to the
// views behind it. Each notification is taken once, so one that arrives while nobody
// waits is not lost.
class CrawlFinishedSignal : public ViewSink {
public:
    explicit CrawlFinishedSignal(ViewSink* next = nullptr) : m_next(next) {}

    void notify(int code, LinkRecord* record) override;

    // Takes one crawl-finished notification, waiting up to timeout for it; false when
    // none came in time.
    [[nodiscard]] bool take(std::chrono::milliseconds timeout);

private:
    ViewSink* m_next;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_pending = 0;
};

} // namespace vorrabine
