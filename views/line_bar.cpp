/*
 * A base widget that shows a TextLineModel in one column of a header-less QTreeView and keeps that
 * column as wide as the widest line, so long lines scroll sideways. A line is measured when it is
 * inserted or changed. The measured width resets when the model resets and is measured again when
 * the font changes. A filter on the viewport refits on resize and shows the full text of cut-off
 * lines as a tip. A single-shot timer calls refresh, then restarts, so each period counts from the
 * end of the last refresh.
 */
#include "views/line_bar.h"

#include "views/text_line_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vorrabine {
namespace {

// Room after a line's last character, so that it never touches the edge.
constexpr int LineEndRoom = 4;

} // namespace

LineBar::LineBar(const QString& columnTitle, std::chrono::milliseconds period, QWidget* parent)
    : QWidget(parent), m_lines(new TextLineModel(columnTitle, this)), m_view(new QTreeView(this))
{
    m_view->setModel(m_lines);
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    // Rows are never measured one by one; with many thousands of lines that matters.
    m_view->setUniformRowHeights(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // The column width comes only from fitColumn. Stretching would hide how wide lines really are
    // from the scroll bar.
    m_view->header()->setStretchLastSection(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Resize, font and tooltip events of the viewport go to eventFilter.
    m_view->viewport()->installEventFilter(this);
    connect(m_lines, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { measure(first, last); });
    // A changed line can only widen the column. Narrower text lowers the measured width only on a
    // reset or a font change.
    connect(m_lines, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { measure(from.row(), to.row()); });
    connect(m_lines, &QAbstractItemModel::modelReset, this, [this] {
        m_widestLine = 0;
        fitColumn();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    m_timer.setSingleShot(true);
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &LineBar::tick);
    // The timer is single-shot. tick starts it again after each refresh, so refreshes never
    // overlap.
    m_timer.start();
}

void LineBar::measure(int first, int last)
{
    const QFontMetrics metrics = m_view->fontMetrics();
    // With an empty model the range is 0 to -1, so nothing is measured and the column just refits.
    for (int row = first; row <= last; ++row)
        m_widestLine = std::max(m_widestLine, metrics.horizontalAdvance(m_lines->line(row)));
    fitColumn();
}

void LineBar::fitColumn()
{
    const int margins = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
    // For example, with a focus margin of 2 the margins come to 6. A widest line of 500 then gives
    // a 510-pixel column in a 280-pixel viewport, and the sideways range opens. A narrow line
    // leaves the column at the viewport's width.
    m_view->header()->resizeSection(0, std::max(m_view->viewport()->width(), m_widestLine + margins + LineEndRoom));
}

void LineBar::showLineTip(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    const QRect cell = m_view->visualRect(index);
    const QString text = index.isValid() ? m_lines->line(index.row()) : QString();
    const int textEnd = cell.left() + m_view->fontMetrics().horizontalAdvance(text) + LineEndRoom;
    // No tip is shown when the line is empty or lies wholly in view, that is, not scrolled off the
    // left edge and ending inside the viewport. A line scrolled right has a negative left edge, so
    // it gets a tip.
    if (text.isEmpty() || (cell.left() >= 0 && textEnd <= m_view->viewport()->width())) {
        QToolTip::hideText();
        return;
    }
    // Passing the cell keeps the tip up while the pointer stays inside that row.
    QToolTip::showText(m_view->viewport()->mapToGlobal(pos), text, m_view->viewport(), cell);
}

bool LineBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize)
            fitColumn();
        // The view's font changed: every line has another width.
        if (event->type() == QEvent::FontChange) {
            m_widestLine = 0;
            measure(0, m_lines->rowCount() - 1);
        }
        if (event->type() == QEvent::ToolTip) {
            showLineTip(static_cast<QHelpEvent*>(event)->pos());
            // The event is consumed, so the view does not add a tip of its own.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LineBar::tick()
{
    refresh();
    m_timer.start();
}

} // namespace vorrabine
