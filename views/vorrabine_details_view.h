#pragma once

#include "views/vorrabine_view.h"

namespace vorrabine {

class LinkListModel;

// The details list of the records under the node selected in the tree: six columns, a
// three-state sort per column, the last column filling the rest of the width, and the
// full text of a cut-off cell in a tip.
//
// Until widths are saved or the user drags a column, the columns of short texts are as
// wide as their usual texts and the URL and information columns share the rest, so the
// list needs no horizontal scroll bar. Whatever the widths, a resize keeps at least a
// readable part of "Information" in view, taking the room from the URL column (whose
// long texts lose their middle, keeping the server and the file name).
class CVorrabineDetailsView : public CVorrabineView {
    Q_OBJECT
public:
    explicit CVorrabineDetailsView(QWidget* parent = nullptr);

    LinkListModel& linkModel() { return *m_model; }
    LinkRecord* selectedRecord() const override;

    // Column widths by header text; a column without a saved width (0 or missing) is
    // as wide as its contents.
    void applyColumnWidths(const std::function<int(const QString& header)>& savedWidth);
    // Every column whose width is not 0, by header text.
    QList<QPair<QString, int>> columnWidths() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void fillLastColumn();
    void arrangeFromContents();
    // The least width of the information and URL columns that a resize keeps.
    int leastInfoWidth() const;
    int leastUrlWidth() const;
    // The width that shows a column's header whole.
    int headerWidth(int column) const;
    void showSortIndicator();

    LinkListModel* m_model;
    // The widths are the program's own (no saved widths, no column dragged yet).
    bool m_arranged = true;
    // Set while the view itself sizes columns, which is not a user's drag.
    bool m_sizing = false;
};

} // namespace vorrabine
