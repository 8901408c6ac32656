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
class LineBar : public QWidget {
    Q_OBJECT

public:
    QTreeView* view() const { return m_view; }
    TextLineModel& lines() const { return *m_lines; }

    // Moves what the engine queued since the last refresh into the list.
    virtual void refresh() = 0;

protected:
    LineBar(const QString& columnTitle, std::chrono::milliseconds period, QWidget* parent);

private:
    void tick();

    TextLineModel* m_lines;
    QTreeView* m_view;
    QTimer m_timer;
};

} // namespace vorrabine
