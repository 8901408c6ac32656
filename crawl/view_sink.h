#pragma once

namespace vorrabine {

class LinkRecord;

// The codes of a view notification, as the link views understand them.
enum class ViewCode : int {
    TreeCleared = 1,
    RecordChanged = 2,
    RecordInserted = 3,
    CrawlFinished = 4,
    CrawlStarted = 5,
    RecordsReevaluated = 6,
    FontChanged = 7,
};

// Where the engine posts its view notifications. Called from worker threads: an
// implementation queues the pair and returns at once, it never waits for a window.
class ViewSink {
public:
    virtual ~ViewSink() = default;
    virtual void notify(int code, LinkRecord* record) = 0;
};

} // namespace vorrabine
