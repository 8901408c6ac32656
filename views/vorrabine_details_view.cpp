#include "views/vorrabine_details_view.h"

#include "views/link_list_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace vorrabine {
namespace {

constexpr int InitialWidths[LinkListModel::ColumnCount] = {250, 50, 75, 75, 110, 1};
// Room a cell keeps beside its text before the text counts as cut off.
constexpr int CellTextMargin = 5;
// Characters of "Information" and of a URL that stay readable however narrow the list.
constexpr int LeastInfoCharacters = 16;
constexpr int LeastUrlCharacters = 20;
// The URL column's part of the width the short columns leave, on a first start.
constexpr double UrlShare = 0.6;

} // namespace

CVorrabineDetailsView::CVorrabineDetailsView(QWidget* parent) : CVorrabineView(parent), m_model(new LinkListModel(this))
{
    setObjectName(QStringLiteral("LinkList"));
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::LinkAction);
    // A URL keeps its server and file name, the parts that tell links apart.
    setTextElideMode(Qt::ElideMiddle);
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setSortIndicatorShown(false);
    for (int column = 0; column < LinkListModel::ColumnCount; ++column)
        head->resizeSection(column, InitialWidths[column]);
    connect(head, &QHeaderView::sectionResized, this, [this] {
        if (!m_sizing)
            m_arranged = false;
    });
    connect(head, &QHeaderView::sectionClicked, this, [this](int column) {
        m_model->clickColumn(column);
        showSortIndicator();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { emit recordActivated(); });
}

LinkRecord* CVorrabineDetailsView::selectedRecord() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return m_model->record(rows.first().row());
    return currentIndex().isValid() ? m_model->record(currentIndex().row()) : nullptr;
}

void CVorrabineDetailsView::showSortIndicator()
{
    const int direction = m_model->sortDirection();
    header()->setSortIndicatorShown(direction != 0);
    if (direction != 0)
        header()->setSortIndicator(m_model->sortedColumn(), direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CVorrabineDetailsView::applyColumnWidths(const std::function<int(const QString& header)>& savedWidth)
{
    // Columns without a saved width take their width from their contents.
    arrangeFromContents();
    bool anySaved = false;
    for (int column = 0; column < LinkListModel::ColumnCount; ++column) {
        const int width = savedWidth(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        if (width > 0) {
            header()->resizeSection(column, width);
            anySaved = true;
        }
    }
    m_arranged = !anySaved;
    if (anySaved)
        fillLastColumn();
}

QList<QPair<QString, int>> CVorrabineDetailsView::columnWidths() const
{
    QList<QPair<QString, int>> widths;
    for (int column = 0; column < LinkListModel::ColumnCount; ++column) {
        const int width = header()->sectionSize(column);
        if (width != 0)
            widths.append({m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), width});
    }
    return widths;
}

int CVorrabineDetailsView::leastInfoWidth() const
{
    return fontMetrics().averageCharWidth() * LeastInfoCharacters + 2 * CellTextMargin;
}

int CVorrabineDetailsView::leastUrlWidth() const
{
    return fontMetrics().averageCharWidth() * LeastUrlCharacters + 2 * CellTextMargin + iconSize().width();
}

// Each column of short texts as wide as its header or its widest usual text; the URL
// and information columns share what is left.
int CVorrabineDetailsView::headerWidth(int column) const
{
    const QHeaderView* head = header();
    const int headerRoom = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head)
        + style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, head);
    const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return head->fontMetrics().horizontalAdvance(title) + headerRoom;
}

void CVorrabineDetailsView::arrangeFromContents()
{
    const QScopedValueRollback sizing(m_sizing, true);
    QHeaderView* head = header();
    int shortColumns = 0;
    for (int column = LinkListModel::UrlColumn + 1; column < LinkListModel::InfoColumn; ++column) {
        int width = headerWidth(column);
        for (const QString& text : LinkListModel::typicalTexts(column))
            width = std::max(width, fontMetrics().horizontalAdvance(text) + 2 * CellTextMargin + 2);
        head->resizeSection(column, width);
        shortColumns += width;
    }
    const int rest = viewport()->width() - shortColumns;
    const int info = std::max(leastInfoWidth(), rest - static_cast<int>(rest * UrlShare));
    head->resizeSection(LinkListModel::UrlColumn, std::max(leastUrlWidth(), rest - info));
    fillLastColumn();
}

// The last column takes the rest; when that would hide it, the URL column gives up
// room, down to its own least width.
void CVorrabineDetailsView::fillLastColumn()
{
    const QScopedValueRollback sizing(m_sizing, true);
    const int last = LinkListModel::ColumnCount - 1;
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += header()->sectionSize(column);
    const auto giveUp = [&](int column, int least) {
        const int shortfall = leastInfoWidth() - (viewport()->width() - others);
        const int width = header()->sectionSize(column);
        const int narrower = std::max(least, width - shortfall);
        if (shortfall > 0 && narrower < width) {
            header()->resizeSection(column, narrower);
            others -= width - narrower;
        }
    };
    giveUp(LinkListModel::UrlColumn, leastUrlWidth());
    // Still too narrow: a list arranged from its contents lets its short columns give up
    // what their headers do not need (their cells then elide, with the whole text as a
    // tip), so that "Information" stays in view.
    if (m_arranged)
        for (const int column : {LinkListModel::TypeColumn, LinkListModel::ModifiedColumn, LinkListModel::StatusColumn,
                                 LinkListModel::SizeColumn})
            giveUp(column, headerWidth(column));
    const int rest = viewport()->width() - others;
    if (rest > 0)
        header()->resizeSection(last, rest);
}

void CVorrabineDetailsView::resizeEvent(QResizeEvent* event)
{
    CVorrabineView::resizeEvent(event);
    if (m_arranged)
        arrangeFromContents();
    else
        fillLastColumn();
}

// Another view font gives the usual texts other widths.
void CVorrabineDetailsView::changeEvent(QEvent* event)
{
    CVorrabineView::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_arranged)
        arrangeFromContents();
}

// The full text of a cell too narrow for it, shown over the cell.
bool CVorrabineDetailsView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return CVorrabineView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (!index.isValid()) {
        QToolTip::hideText();
        return true;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = visualRect(index);
    int room = cell.width() - 2 * CellTextMargin;
    if (index.column() == LinkListModel::UrlColumn)
        room -= iconSize().isValid() ? iconSize().width() : 16;
    if (fontMetrics().horizontalAdvance(text) > room)
        QToolTip::showText(viewport()->mapToGlobal(cell.topLeft()), text, viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

} // namespace vorrabine
