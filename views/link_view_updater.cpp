/*
 * Routes the notification queue's output into the tree and details views. Each batch wake starts a
 * single-shot timer, so all wakes within BatchDelayMs end in one drain. A crawl end drains at
 * once. Immediate codes arrive by direct connection on the window's thread and are handled before
 * notify returns. A drain applies inserted records to the tree, then reorders changed ones, then
 * hands both to the details model and repaints. Tree selection changes list the chosen record in
 * the details view.
 */
#include "views/link_view_updater.h"

#include "crawl/link_record.h"
#include "crawl/view_sink.h"
#include "views/link_list_model.h"
#include "views/link_tree_model.h"
#include "views/view_notification_queue.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

namespace vorrabine {

LinkViewUpdater::LinkViewUpdater(ViewNotificationQueue& queue, CVorrabineTreeView& tree, CVorrabineDetailsView& details,
                                 std::function<LinkRecord*()> root, QObject* parent)
    : QObject(parent), m_queue(queue), m_tree(tree), m_details(details), m_root(std::move(root))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(BatchDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &LinkViewUpdater::drain);
    connect(
        &m_queue, &ViewNotificationQueue::batchReady, this,
        [this] {
            // Starting only when inactive measures the delay from the first wake of a batch; later
            // wakes do not push it back.
            if (!m_timer.isActive())
                m_timer.start();
        },
        Qt::QueuedConnection);
    connect(&m_queue, &ViewNotificationQueue::crawlEnded, this, &LinkViewUpdater::drain, Qt::QueuedConnection);
    // Direct, so TreeCleared discards the queued pointers before anything queued could reach the
    // deleted records.
    connect(&m_queue, &ViewNotificationQueue::immediate, this, &LinkViewUpdater::handleImmediate, Qt::DirectConnection);
    connect(&m_tree, &CVorrabineTreeView::showRecord, this,
            [this](LinkRecord* record) { m_details.linkModel().list(record); });
}

void LinkViewUpdater::drain()
{
    // A drain called directly, such as on a crawl end or a re-evaluation, cancels the pending
    // timeout so no second drain follows.
    m_timer.stop();
    ViewUpdateBatch batch = m_queue.take();
    // Inserted rows go in first, so changed records are reordered among siblings that already
    // include the new ones.
    if (!batch.inserted.empty())
        m_tree.linkModel().addInserted(batch.inserted);
    m_tree.linkModel().reorderChanged(batch.changed);
    if (!batch.inserted.empty() || !batch.changed.empty()) {
        // The inserted list is moved out here and not used again; the details model gets inserted
        // and changed records in one call.
        std::vector<LinkRecord*> touched = std::move(batch.inserted);
        touched.insert(touched.end(), batch.changed.begin(), batch.changed.end());
        m_details.linkModel().update(touched);
        // Labels, icons and expand buttons are asked for again as the tree paints.
        m_tree.viewport()->update();
    }
    // Emitted only after the views have taken the batch that carried the end.
    if (batch.crawlFinished)
        emit crawlFinished();
}

void LinkViewUpdater::rebuild()
{
    // Taken before the model is reset, which invalidates every index.
    LinkRecord* selected = m_tree.selectedRecord();
    m_tree.rebuild(m_root());
    showSelection(selected);
}

// The selection survives a rebuild when its record is still shown; otherwise the root
// is selected, so that the details list always shows something.
void LinkViewUpdater::showSelection(LinkRecord* selected)
{
    if (selected)
        m_tree.selectRecord(selected);
    if (!m_tree.selectedRecord() && m_root())
        m_tree.selectRecord(m_root());
    // The details list is refreshed for the record it already lists.
    if (m_tree.selectedRecord() == m_details.linkModel().shownNode())
        m_details.linkModel().relist();
}

void LinkViewUpdater::handleImmediate(int code)
{
    switch (static_cast<ViewCode>(code)) {
    // Order matters: the stale pointers are dropped first, the details list is emptied, then the
    // tree is rebuilt and the root selected.
    case ViewCode::TreeCleared:
        // The records the queue points at are gone.
        m_queue.discard();
        m_timer.stop();
        m_details.linkModel().clear();
        m_tree.rebuild(m_root());
        showSelection(nullptr);
        break;
    case ViewCode::CrawlStarted:
        emit crawlStarted();
        break;
    case ViewCode::RecordsReevaluated:
        // The pending batch is applied, and any crawl end emitted, before the tree is rebuilt from
        // scratch.
        drain();
        rebuild();
        break;
    case ViewCode::FontChanged:
        emit fontChanged();
        break;
    default:
        break;
    }
}

} // namespace vorrabine
