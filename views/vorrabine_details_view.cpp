#include "views/vorrabine_details_view.h"

#include "views/link_list_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

namespace vorrabine {
namespace {

constexpr int InitialWidths[LinkListModel::ColumnCount] = {250, 50, 75, 75, 110, 1};
// Room a cell keeps beside its text before the text counts as cut off.
constexpr int CellTextMargin = 5;

} // namespace

CVorrabineDetailsView::CVorrabineDetailsView(QWidget* parent)
    : CVorrabineView(parent), m_model(new LinkListModel(this))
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
    setTextElideMode(Qt::ElideRight);
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setSortIndicatorShown(false);
    for (int column = 0; column < LinkListModel::ColumnCount; ++column)
        head->resizeSection(column, InitialWidths[column]);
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
    bool anySaved = false;
    for (int column = 0; column < LinkListModel::ColumnCount; ++column) {
        const int width = savedWidth(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        if (width > 0) {
            header()->resizeSection(column, width);
            anySaved = true;
        }
    }
    if (!anySaved)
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

void CVorrabineDetailsView::fillLastColumn()
{
    int others = 0;
    for (int column = 0; column + 1 < LinkListModel::ColumnCount; ++column)
        others += header()->sectionSize(column);
    const int rest = viewport()->width() - others;
    if (rest > 0)
        header()->resizeSection(LinkListModel::ColumnCount - 1, rest);
}

void CVorrabineDetailsView::resizeEvent(QResizeEvent* event)
{
    CVorrabineView::resizeEvent(event);
    fillLastColumn();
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
