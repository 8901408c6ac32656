/*
 * Collects record notifications from any thread into one batch under m_lock, with two sets keeping
 * each record once per batch. The window's thread is woken at most once until take() clears the
 * flag. All other codes are emitted only when notify runs on the constructing thread.
 */
#include "views/view_notification_queue.h"

namespace vorrabine {

ViewNotificationQueue::ViewNotificationQueue(QObject* parent)
    : QObject(parent), m_windowThread(std::this_thread::get_id())
{
}

void ViewNotificationQueue::notify(int code, LinkRecord* record)
{
    const auto viewCode = static_cast<ViewCode>(code);
    // Only these three codes are batched.
    if (viewCode == ViewCode::RecordChanged || viewCode == ViewCode::RecordInserted
        || viewCode == ViewCode::CrawlFinished) {
        bool wake = false;
        {
            std::lock_guard lock(m_lock);
            if (viewCode == ViewCode::CrawlFinished) {
                m_batch.crawlFinished = true;
            } else if (record && viewCode == ViewCode::RecordInserted) {
                // A repeated insert is ignored, and a change to a record inserted in the same
                // batch is dropped.
                if (m_insertedSet.insert(record).second)
                    m_batch.inserted.push_back(record);
            } else if (record && !m_insertedSet.count(record) && m_changedSet.insert(record).second) {
                // A record not yet shown is drawn with its newest state when it is added.
                m_batch.changed.push_back(record);
            }
            // Only the first notification since the last take wakes the window.
            wake = !m_wakeRequested;
            m_wakeRequested = true;
        }
        // Signals are emitted after the lock is released. Every crawl end is emitted, not only the
        // first of a batch.
        if (viewCode == ViewCode::CrawlFinished)
            emit crawlEnded();
        else if (wake)
            emit batchReady(); // queued: the connection crosses threads or is made queued
        return;
    }
    // Immediate codes sent from another thread are dropped.
    if (std::this_thread::get_id() == m_windowThread)
        emit immediate(code);
}

ViewUpdateBatch ViewNotificationQueue::take()
{
    std::lock_guard lock(m_lock);
    ViewUpdateBatch batch;
    // The swap leaves m_batch default-constructed and empty.
    std::swap(batch, m_batch);
    m_changedSet.clear();
    m_insertedSet.clear();
    // Cleared so the next notification wakes the window again.
    m_wakeRequested = false;
    return batch;
}

void ViewNotificationQueue::discard()
{
    (void)take();
}

} // namespace vorrabine
