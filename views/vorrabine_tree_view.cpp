/*
 * Link tree widget over LinkTreeModel, whose rows exist only under expanded records. Expanding
 * fetches rows and marks the record expanded, collapsing clears the mark and drops the rows, and
 * each current-index change emits showRecord. rebuild restores expansion from the records' own
 * flags, recursively.
 */
#include "views/vorrabine_tree_view.h"

#include "crawl/link_record.h"
#include "views/link_tree_model.h"

#include <QHeaderView>

namespace vorrabine {

CVorrabineTreeView::CVorrabineTreeView(QWidget* parent) : CVorrabineView(parent), m_model(new LinkTreeModel(this))
{
    setObjectName(QStringLiteral("LinkTree"));
    setModel(m_model);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (LinkRecord* record = m_model->record(index)) {
            // Rows are fetched before the record is marked. An expanded current item is listed
            // again so the details view shows its children.
            m_model->fetchMore(index);
            record->setExpanded(true);
            if (currentIndex() == index)
                emit showRecord(record);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (LinkRecord* record = m_model->record(index)) {
            record->setExpanded(false);
            // The flag is cleared before the rows are removed.
            m_model->collapse(index);
        }
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (LinkRecord* record = m_model->record(current))
            emit showRecord(record);
    });
}

LinkRecord* CVorrabineTreeView::selectedRecord() const
{
    return m_model->record(currentIndex());
}

void CVorrabineTreeView::rebuild(LinkRecord* root)
{
    // Updates stay off through the reset and every nested expansion, so the tree paints once.
    setUpdatesEnabled(false);
    m_model->rebuild(root);
    if (root)
        expandMarked(m_model->index(0, 0));
    setUpdatesEnabled(true);
}

void CVorrabineTreeView::expandMarked(const QModelIndex& index)
{
    LinkRecord* record = m_model->record(index);
    // Descent stops at the first record not marked expanded, so collapsed subtrees cost no rows.
    if (!record || !record->expanded())
        return;
    // Rows now, even none yet: records found later are added under an expanded record.
    m_model->fetchMore(index);
    // expand() also fires the expanded handler above, which fetches again and re-marks the record.
    expand(index);
    const int rows = m_model->rowCount(index);
    for (int row = 0; row < rows; ++row)
        expandMarked(m_model->index(row, 0, index));
}

void CVorrabineTreeView::selectRecord(const LinkRecord* record)
{
    const QModelIndex index = m_model->indexOf(record);
    // A record with no row, for example under a collapsed parent, leaves the current index
    // unchanged.
    if (index.isValid())
        setCurrentIndex(index);
}

} // namespace vorrabine
