#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>

#include <unordered_map>
#include <vector>

namespace vorrabine {

class LinkRecord;

// The details list: one row per record directly under the shown node (and the node's
// own row while the user walks down the tree), with size, type, status, date and the
// last message. Sorting is the list's own three-state cycle per column.
class LinkListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { UrlColumn, SizeColumn, TypeColumn, StatusColumn, ModifiedColumn, InfoColumn, ColumnCount };
    static constexpr int RecordRole = Qt::UserRole + 1;

    explicit LinkListModel(QObject* parent = nullptr);

    // Lists the record's visible children; the record's own row heads them when it is
    // the root or a child of the node listed before.
    void list(LinkRecord* record);
    // Lists the shown node again.
    void relist();
    // The tree was cleared: no rows and no shown node.
    void clear();
    // Records announced as inserted or changed: visible ones under the shown node get a
    // row or have theirs refreshed (one insertion and one change signal for the batch).
    void update(const std::vector<LinkRecord*>& records);

    // Column click: the same column steps 1 -> -1 -> 0 -> 1, another starts at 1.
    void clickColumn(int column);
    int sortedColumn() const { return m_sortColumn - 1; }
    int sortDirection() const { return m_sortDirection; }

    LinkRecord* shownNode() const { return m_shown; }
    LinkRecord* record(int row) const;
    int rowOf(const LinkRecord* record) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The texts of a row as shown.
    static QString sizeText(const LinkRecord& record);
    static QString modifiedText(const LinkRecord& record);
    // The widest texts a column commonly shows, which size it on a first start; none for
    // the URL and information columns, whose texts have no usual length.
    static QStringList typicalTexts(int column);

private:
    bool belongsHere(const LinkRecord& record) const;
    void sortRows();
    // Until a column is clicked the rows follow the tree's order (the node's own row first).
    bool inTreeOrder() const { return m_sortColumn == 0; }
    void sortByKey();
    void rememberCounts();
    std::function<bool(const LinkRecord*, const LinkRecord*)> treeOrder();
    // Puts the rows in the order of comesFirst, moving the persistent indexes with them.
    void reorder(const std::function<bool(const LinkRecord*, const LinkRecord*)>& comesFirst);
    void reindex();

    LinkRecord* m_shown = nullptr;
    std::vector<LinkRecord*> m_rows;
    std::unordered_map<const LinkRecord*, int> m_rowOf;
    std::unordered_map<const LinkRecord*, QString> m_keyOf;        // tree order keys of the rows
    std::unordered_map<const LinkRecord*, std::int32_t> m_countOf; // pending counts last shown
    int m_sortColumn = 0;                                          // column + 1; 0: never sorted
    int m_sortDirection = 0;
};

} // namespace vorrabine
