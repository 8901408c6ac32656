#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

class QTreeView;

namespace vorrabine {

class TextLineModel;

// A bar that shows a one-column list of lines without a header and fills it from an
// engine queue on a timer of the window's thread. Each tick stops the timer, refreshes
// and starts it again, so two refreshes never overlap however long one takes.
//
// The column is as wide as the longest line (measured once, as lines arrive) or the
// list, whichever is wider: a long line scrolls sideways and is shown whole in a tip
// while part of it is out of view.
class LineBar : public QWidget {
    Q_OBJECT

public:
    QTreeView* view() const { return m_view; }
    TextLineModel& lines() const { return *m_lines; }

    // Moves what the engine queued since the last refresh into the list.
    virtual void refresh() = 0;

protected:
    LineBar(const QString& columnTitle, std::chrono::milliseconds period, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void measure(int first, int last);
    void fitColumn();
    // The tip for the line at pos while part of it is out of view.
    void showLineTip(const QPoint& pos);

    TextLineModel* m_lines;
    QTreeView* m_view;
    QTimer m_timer;
    int m_widestLine = 0;
};

} // namespace vorrabine
