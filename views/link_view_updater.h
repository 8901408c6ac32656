#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vorrabine {

class CVorrabineDetailsView;
class CVorrabineTreeView;
class LinkRecord;
class ViewNotificationQueue;

// Applies the engine's view notifications to the two link views: the batches of
// inserted and changed records on a short timer, the rest at once.
class LinkViewUpdater : public QObject {
    Q_OBJECT
public:
    // How long a batch collects after its first change before the views take it.
    static constexpr int BatchDelayMs = 100;

    LinkViewUpdater(ViewNotificationQueue& queue, CVorrabineTreeView& tree, CVorrabineDetailsView& details,
                    std::function<LinkRecord*()> root, QObject* parent = nullptr);

    // Takes what is queued now (the timer does this on its own).
    void drain();
    // Rebuilds the tree from the root and lists the shown node again.
    void rebuild();

signals:
    void crawlStarted();
    void crawlFinished();
    void fontChanged();

private:
    void handleImmediate(int code);
    void showSelection(LinkRecord* selected);

    ViewNotificationQueue& m_queue;
    CVorrabineTreeView& m_tree;
    CVorrabineDetailsView& m_details;
    std::function<LinkRecord*()> m_root;
    QTimer m_timer;
};

} // namespace vorrabine
