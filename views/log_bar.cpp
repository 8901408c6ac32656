/*
 * Log panel on a LineBar. Each refresh takes every text waiting in the log queue and turns each
 * into a single display line. It appends them in one model insertion while view updates are off,
 * then scrolls to the bottom only if the last line was in view beforehand. The context menu holds
 * one Clear Log item, which triggers the window's action when one is set and clears the list
 * locally otherwise.
 */
#include "views/log_bar.h"

#include "output/log_queue.h"
#include "views/text_line_model.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeView>

#include <algorithm>

namespace vorrabine {
namespace {

const QString ColumnTitle = QStringLiteral("Log Information");
const QString MenuTitle = QStringLiteral("Log");
const QString ClearLogText = QStringLiteral("&Clear Log");

// One entry is one line: tabs, line breaks and other control characters show as spaces.
QString displayLine(const std::string& text)
{
    QString line = QString::fromStdString(text);
    for (QChar& c : line) {
        // Tab, CR and LF are Other_Control; the Unicode line and paragraph separators are in other
        // categories, so they are tested apart.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace

LogBar::LogBar(QWidget* parent) : LogBar(LogQueue::instance(), parent) {}

LogBar::LogBar(LogQueue& queue, QWidget* parent)
    : LineBar(ColumnTitle, RefreshPeriod, parent),
      m_queue(queue),
      m_menu(new QMenu(MenuTitle, this)),
      m_clearItem(m_menu->addAction(ClearLogText))
{
    connect(m_clearItem, &QAction::triggered, this, &LogBar::runClearLog);
}

void LogBar::refresh()
{
    // An empty take returns early, so an idle refresh changes nothing and never scrolls.
    std::vector<std::string> texts = m_queue.takeAll();
    if (texts.empty())
        return;
    // Decided before the new lines go in: was the end in view?
    const bool follow = followsEnd();

    std::vector<QString> shown;
    shown.reserve(texts.size());
    std::transform(texts.begin(), texts.end(), std::back_inserter(shown), displayLine);

    // With updates off, the view repaints once for the whole burst.
    view()->setUpdatesEnabled(false);
    lines().append(std::move(shown));
    view()->setUpdatesEnabled(true);
    if (follow)
        view()->scrollToBottom();
}

void LogBar::clear()
{
    lines().clear();
}

void LogBar::setClearLogAction(QAction* action)
{
    m_clearLogAction = action;
}

QMenu* LogBar::contextMenu()
{
    // The enabled state is copied each time the menu opens. The QPointer turns null if the action
    // is deleted, and then the item is enabled and clears locally.
    m_clearItem->setEnabled(!m_clearLogAction || m_clearLogAction->isEnabled());
    return m_menu;
}

void LogBar::contextMenuEvent(QContextMenuEvent* event)
{
    contextMenu()->exec(event->globalPos());
}

bool LogBar::followsEnd() const
{
    const int count = lines().rowCount();
    // An empty list counts as followed, so the first lines scroll into view.
    if (count == 0)
        return true;
    const int last = count - 1;
    // indexAt returns an invalid index, row -1, when no row is under the corner; that is taken as
    // row 0.
    const int top = std::max(0, view()->indexAt(QPoint(0, 0)).row());
    // All rows are assumed as tall as the top one; at least 1 avoids a division by zero. Example:
    // viewport 200, rows 20 px, so page is 10. With top 40, a last row of 50 follows and 51 does
    // not.
    const int rowHeight = std::max(1, view()->sizeHintForRow(top));
    const int page = view()->viewport()->height() / rowHeight;
    // A single line is the last line in view too, so a burst after it is followed.
    return top <= last && last <= top + page;
}

void LogBar::runClearLog()
{
    if (m_clearLogAction)
        m_clearLogAction->trigger();
    else
        clear();
}

} // namespace vorrabine
