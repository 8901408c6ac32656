#pragma once

#include "crawl/view_sink.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class CrawlController;

// How a crawl ended.
enum class CrawlOutcome {
    NothingToDo, // nothing could be queued
    Complete,    // "Download complete"
    Aborted,     // "Download aborted.", also when the wait gave up and stopped it
};

// Waits for the crawl-finished notification and passes every notification on to the
// views behind it (none in a headless run).
class CrawlWaiter : public ViewSink {
public:
    explicit CrawlWaiter(ViewSink* next = nullptr) : m_next(next) {}
    void notify(int code, LinkRecord* record) override;
    void arm();
    ViewSink* next() const { return m_next; }
    // True when the crawl finished before the time-out (none: wait for ever).
    bool wait(std::optional<std::chrono::milliseconds> timeout);

private:
    ViewSink* m_next;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
};

// The engine's one entry point for a whole crawl: makes rootUrl the root (a new root
// clears the tree; the same root resumes what is left), starts, waits for the end (a
// crawl still running after the time-out is aborted), then
// logs "Download complete" or "Download aborted." with the summary line. Uses the
// controller's settings as they stand.
CrawlOutcome RunCrawl(CrawlController& controller, std::string_view rootUrl,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt, ViewSink* views = nullptr);

// The two halves of RunCrawl for callers that wait in their own way. BeginCrawl installs
// the waiter as the controller's view sink and starts; false (with "Nothing to do!"
// logged and the sink given back) when nothing could be queued. EndCrawl, once the waiter
// has seen the finish, gives the sink back and finishes the crawl.
bool BeginCrawl(CrawlController& controller, std::string_view rootUrl, CrawlWaiter& waiter);
CrawlOutcome EndCrawl(CrawlController& controller, CrawlWaiter& waiter);

// The end of a crawl as the window or the command line handles it: the two log lines,
// and the stop state made ready for the next start.
CrawlOutcome FinishCrawl(CrawlController& controller);

} // namespace vorrabine
