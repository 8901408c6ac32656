/*
 * Thread status panel. Each refresh asks the table for lines changed since the last take and
 * writes them over the leading rows by position, appending any beyond the current count.
 */
#include "views/thread_bar.h"

#include "output/thread_status_table.h"
#include "views/text_line_model.h"

#include <QTreeView>

#include <algorithm>

namespace vorrabine {
namespace {

const QString ColumnTitle = QStringLiteral("Thread Information");

} // namespace

ThreadBar::ThreadBar(QWidget* parent) : ThreadBar(threadStatusTable(), parent) {}

ThreadBar::ThreadBar(ThreadStatusTable& table, QWidget* parent)
    : LineBar(ColumnTitle, RefreshPeriod, parent), m_table(table)
{
}

void ThreadBar::refresh()
{
    // An empty optional means nothing to show, and the model is left untouched.
    std::optional<std::vector<std::string>> changed = m_table.takeChangedLines();
    if (!changed)
        return;
    std::vector<QString> shown;
    shown.reserve(changed->size());
    std::transform(changed->begin(), changed->end(), std::back_inserter(shown),
                   [](const std::string& text) { return QString::fromStdString(text); });

    // With updates off, the replacement and any appended rows repaint once.
    view()->setUpdatesEnabled(false);
    lines().assignLeading(std::move(shown));
    view()->setUpdatesEnabled(true);
}

} // namespace vorrabine
