#pragma once

#include "views/line_bar.h"

#include <QPointer>

class QAction;
class QMenu;

namespace vorrabine {

class LogQueue;

// The list of log entries, filled from the log queue twice a second. It keeps every
// entry since the program started or the last Clear Log. New lines are followed while
// the end of the list is in view; a user who scrolled back keeps the place.
class LogBar : public LineBar {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RefreshPeriod{500};

    explicit LogBar(QWidget* parent = nullptr);
    explicit LogBar(LogQueue& queue, QWidget* parent = nullptr);

    void refresh() override;

    // Removes every line from the list; what is still queued appears at the next refresh.
    void clear();

    // The window's Clear Log command. When set, the context menu's "&Clear Log" runs it
    // and shares its enabled state, so the window's one handler decides; otherwise the
    // menu clears the list itself.
    void setClearLogAction(QAction* action);

    // The context menu as it opens now.
    QMenu* contextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool followsEnd() const;
    void runClearLog();

    LogQueue& m_queue;
    QMenu* m_menu;
    QAction* m_clearItem;
    QPointer<QAction> m_clearLogAction;
};

} // namespace vorrabine
