#pragma once

#include "views/vorrabine_view.h"

namespace vorrabine {

class LinkListModel;

// The details list of the records under the node selected in the tree: six columns, a
// three-state sort per column, the last column filling the rest of the width, and the
// full text of a cut-off cell in a tip.
class CVorrabineDetailsView : public CVorrabineView {
    Q_OBJECT
public:
    explicit CVorrabineDetailsView(QWidget* parent = nullptr);

    LinkListModel& linkModel() { return *m_model; }
    LinkRecord* selectedRecord() const override;

    // Column widths by header text; a width of 0 or a missing one keeps the default.
    // When no width was given the last column fills the rest.
    void applyColumnWidths(const std::function<int(const QString& header)>& savedWidth);
    // Every column whose width is not 0, by header text.
    QList<QPair<QString, int>> columnWidths() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void fillLastColumn();
    void showSortIndicator();

    LinkListModel* m_model;
};

} // namespace vorrabine
