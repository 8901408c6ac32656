#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace vorrabine {

class LinkRecord;

// The link tree as an item model that holds rows only under expanded records: a
// collapsed root with 100,000 descendants costs one row. Labels, icons and expand
// buttons are asked of the records whenever the view paints, so a changed record needs
// only a repaint. The records belong to the engine; the model only points at them and
// is reset before the document deletes them.
class LinkTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Role of the record behind an index (a LinkRecord*).
    static constexpr int RecordRole = Qt::UserRole + 1;

    explicit LinkTreeModel(QObject* parent = nullptr);
    ~LinkTreeModel() override;

    // Shows the tree under root from scratch (no record: an empty model).
    void rebuild(LinkRecord* root);
    // Adds rows for records announced as inserted whose parent shows its children. New
    // siblings of one parent go in as one range, then take their places in label order.
    void addInserted(const std::vector<LinkRecord*>& records);
    // Records announced as changed: a row whose label changed (a title arrived) moves to
    // its place among its siblings, so the rows stay in the order of what they show.
    void reorderChanged(const std::vector<LinkRecord*>& records);
    // Removes the rows below a record whose item was collapsed.
    void collapse(const QModelIndex& index);

    LinkRecord* record(const QModelIndex& index) const;
    QModelIndex indexOf(const LinkRecord* record) const;
    LinkRecord* rootRecord() const { return m_root; }
    // Rows the model holds (for the memory figures of the benchmarks and tests).
    std::size_t rowsHeld() const { return m_byRecord.size(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        LinkRecord* record = nullptr;
        Node* parent = nullptr;
        int row = 0;
        bool populated = false;
        QString key; // the label the row was last ordered by, folded for comparison
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* node(const QModelIndex& index) const;
    QModelIndex indexOfNode(Node* node) const;
    void forget(Node& node);
    Node* addChildNode(Node& parent, LinkRecord* record, QString key);
    // Puts the children of a node in key order (stable), moving the persistent indexes.
    void sortChildren(Node& parent);

    LinkRecord* m_root = nullptr;
    Node m_top; // above the root record: its one row is the root
    std::unordered_map<const LinkRecord*, Node*> m_byRecord;
};

// The visible children of a record, in its child order.
std::vector<LinkRecord*> VisibleChildren(const LinkRecord& record);
// Whether a record has at least one visible child (its expand button).
bool HasVisibleChild(const LinkRecord& record);
// The order of siblings in the link views: labels compared without regard to case, without
// the pending counts, which change all the time and would move rows about.
QString SortKey(const LinkRecord& record);

} // namespace vorrabine
