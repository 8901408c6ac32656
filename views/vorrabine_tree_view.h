#pragma once

#include "views/vorrabine_view.h"

namespace vorrabine {

class LinkTreeModel;

// The link tree: rows only under expanded records, expansion kept in the records so that
// it survives a rebuild.
class CVorrabineTreeView : public CVorrabineView {
    Q_OBJECT
public:
    explicit CVorrabineTreeView(QWidget* parent = nullptr);

    LinkTreeModel& linkModel() { return *m_model; }
    LinkRecord* selectedRecord() const override;

    // Rebuilds the tree from the root, expanding every record whose expanded mark is set.
    void rebuild(LinkRecord* root);
    // Selects the row of a record when it has one.
    void selectRecord(const LinkRecord* record);

signals:
    // The selection moved, or the selected item was expanded: list this record.
    void showRecord(LinkRecord* record);

private:
    void expandMarked(const QModelIndex& index);

    LinkTreeModel* m_model;
};

} // namespace vorrabine
