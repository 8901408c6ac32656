#pragma once

#include "crawl/view_sink.h"

#include <QObject>

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace vorrabine {

// What the views have to catch up with, taken in one piece by the window's thread.
struct ViewUpdateBatch {
    std::vector<LinkRecord*> inserted; // in the order they were announced
    std::vector<LinkRecord*> changed;  // each record once
    bool crawlFinished = false;
};

// The engine's view sink on the window side. Workers only record what changed under one
// short lock and, at most once per batch, ask the window's thread to look; the window
// drains the batch on its own time, so a worker never waits for a window and a crawl of
// thousands of changes a second costs the window one update per batch.
//
// Notifications sent on the window's own thread (a cleared tree, a started crawl,
// re-evaluated records, a new font) are handled at once: the document deletes records
// right before it says so, and nothing queued for them may survive that.
class ViewNotificationQueue : public QObject, public ViewSink {
    Q_OBJECT
public:
    // The queue lives on the thread that creates it (the window's).
    explicit ViewNotificationQueue(QObject* parent = nullptr);

    void notify(int code, LinkRecord* record) override;

    // Everything queued so far; the queue is empty afterwards.
    ViewUpdateBatch take();
    // Forgets everything queued (the records it points at are gone).
    void discard();

signals:
    // Queued to the window's thread once per batch.
    void batchReady();
    // Queued to the window's thread when the crawl has ended: the end is not kept waiting
    // for the batch timer.
    void crawlEnded();
    // A notification sent on the window's thread, handled at once (codes 1, 5, 6, 7).
    void immediate(int code);

private:
    std::thread::id m_windowThread;
    std::mutex m_lock;
    ViewUpdateBatch m_batch;
    std::unordered_set<LinkRecord*> m_changedSet;
    std::unordered_set<LinkRecord*> m_insertedSet;
    bool m_wakeRequested = false;
};

} // namespace vorrabine
