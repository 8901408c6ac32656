/*
 * Keeps a lazily filled tree of visible link records for a one-column tree view. Each Node owns
 * its children, knows its parent and row, and keeps the SortKey it was last sorted by; m_byRecord
 * maps each loaded record to its node, and every model index carries its Node pointer. A node's
 * children are loaded only when the view calls fetchMore, sorted by key before they are announced.
 * addInserted and reorderChanged keep loaded levels in step with new and relabelled records, and
 * collapse drops a level so that the next fetch loads it afresh.
 */
#include "views/link_tree_model.h"

#include "crawl/link_record.h"
#include "views/link_icons.h"

#include <QString>

#include <algorithm>
#include <unordered_set>

namespace vorrabine {

// Hidden children and null slots are skipped, so the result may be shorter than childCount.
std::vector<LinkRecord*> VisibleChildren(const LinkRecord& record)
{
    std::vector<LinkRecord*> result;
    const std::size_t count = record.childCount();
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        LinkRecord* child = record.childRecord(i);
        if (child && child->visible())
            result.push_back(child);
    }
    return result;
}

// Stops at the first visible child instead of collecting them all as VisibleChildren does.
bool HasVisibleChild(const LinkRecord& record)
{
    const std::size_t count = record.childCount();
    for (std::size_t i = 0; i < count; ++i) {
        const LinkRecord* child = record.childRecord(i);
        if (child && child->visible())
            return true;
    }
    return false;
}

QString SortKey(const LinkRecord& record)
{
    QString label = QString::fromStdString(record.label());
    // The count is the last " (digits)"; it may have changed since the label was made.
    if (record.pendingCount() >= 1 && label.endsWith(QLatin1Char(')'))) {
        qsizetype open = label.size() - 1;
        while (open > 0 && label.at(open - 1).isDigit())
            --open;
        if (open >= 2 && open < label.size() - 1 && label.at(open - 1) == QLatin1Char('(')
            && label.at(open - 2) == QLatin1Char(' '))
            label.truncate(open - 2);
    }
    // Case folding makes the plain < comparisons on these keys case-insensitive.
    return label.toCaseFolded();
}

LinkTreeModel::LinkTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The top node counts as loaded, so fetchMore never fills it; rebuild adds the root under it.
    m_top.populated = true;
}

LinkTreeModel::~LinkTreeModel() = default;

void LinkTreeModel::rebuild(LinkRecord* root)
{
    beginResetModel();
    m_top.children.clear();
    m_byRecord.clear();
    m_root = root;
    if (root)
        addChildNode(m_top, root, SortKey(*root));
    endResetModel();
}

LinkTreeModel::Node* LinkTreeModel::addChildNode(Node& parent, LinkRecord* record, QString key)
{
    auto child = std::make_unique<Node>();
    child->record = record;
    child->parent = &parent;
    // The row is the next position at the end, so callers append in display order or re-sort
    // afterwards, as addInserted does.
    child->row = static_cast<int>(parent.children.size());
    child->key = std::move(key);
    Node* raw = child.get();
    parent.children.push_back(std::move(child));
    m_byRecord[record] = raw;
    return raw;
}

void LinkTreeModel::addInserted(const std::vector<LinkRecord*>& records)
{
    // Grouped by parent, in the order the parents first appear.
    std::vector<std::pair<Node*, std::vector<LinkRecord*>>> groups;
    std::unordered_map<Node*, std::size_t> groupOf;
    std::unordered_set<const LinkRecord*> seen;
    for (LinkRecord* record : records) {
        // Skipped: records already in the tree, hidden ones, and repeats within the batch.
        if (m_byRecord.count(record) || !record->visible() || !seen.insert(record).second)
            continue;
        LinkRecord* parentRecord = record->parentRecord();
        const auto found = parentRecord ? m_byRecord.find(parentRecord) : m_byRecord.end();
        // Children of a parent that is not in the tree or not yet fetched are left out; fetchMore
        // loads them when that level opens.
        if (found == m_byRecord.end() || !found->second->populated)
            continue;
        auto [slot, isNew] = groupOf.try_emplace(found->second, groups.size());
        if (isNew)
            groups.emplace_back(found->second, std::vector<LinkRecord*>());
        groups[slot->second].second.push_back(record);
    }
    for (auto& [parentNode, added] : groups) {
        const int first = static_cast<int>(parentNode->children.size());
        // New children go at the end in one insertion per parent, and sortChildren then moves them
        // into key order.
        beginInsertRows(indexOfNode(parentNode), first, first + static_cast<int>(added.size()) - 1);
        for (LinkRecord* record : added)
            addChildNode(*parentNode, record, SortKey(*record));
        endInsertRows();
        sortChildren(*parentNode);
    }
}

void LinkTreeModel::reorderChanged(const std::vector<LinkRecord*>& records)
{
    std::vector<Node*> parents;
    std::unordered_set<const Node*> marked;
    for (const LinkRecord* record : records) {
        const auto found = m_byRecord.find(record);
        if (found == m_byRecord.end())
            continue;
        Node* n = found->second;
        QString key = SortKey(*record);
        // Only records whose key really changed mark their parent, and each parent is sorted once
        // however many of its children changed.
        if (key == n->key)
            continue;
        n->key = std::move(key);
        if (marked.insert(n->parent).second)
            parents.push_back(n->parent);
    }
    for (Node* parentNode : parents)
        sortChildren(*parentNode);
}

void LinkTreeModel::sortChildren(Node& parentNode)
{
    auto& children = parentNode.children;
    const auto byKey = [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) { return a->key < b->key; };
    // An already sorted level sends no layout signals.
    if (std::is_sorted(children.begin(), children.end(), byKey))
        return;
    // The hint names only this parent, yet all persistent indexes are remapped below; those of
    // other levels keep their rows.
    const QList<QPersistentModelIndex> changedParent{QPersistentModelIndex(indexOfNode(&parentNode))};
    emit layoutAboutToBeChanged(changedParent, QAbstractItemModel::VerticalSortHint);
    std::stable_sort(children.begin(), children.end(), byKey);
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->row = static_cast<int>(i);
    // Every index points at its node, which knows its new row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        // Rows were renumbered above, so each index is rebuilt from its own node's new row.
        Node* n = static_cast<Node*>(index.internalPointer());
        after.push_back(createIndex(n->row, index.column(), n));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged(changedParent, QAbstractItemModel::VerticalSortHint);
}

void LinkTreeModel::forget(Node& node)
{
    // Grandchildren are forgotten before their parent's entry leaves m_byRecord; the node passed
    // in keeps its own entry.
    for (auto& child : node.children) {
        forget(*child);
        m_byRecord.erase(child->record);
    }
    node.children.clear();
}

void LinkTreeModel::collapse(const QModelIndex& index)
{
    Node* n = node(index);
    // The top node and unloaded nodes have nothing to drop.
    if (!n || n == &m_top || !n->populated)
        return;
    if (!n->children.empty()) {
        beginRemoveRows(index, 0, static_cast<int>(n->children.size()) - 1);
        forget(*n);
        // Marking the node unloaded lets the next fetchMore load its children afresh, with current
        // visibility and keys.
        n->populated = false;
        endRemoveRows();
    } else {
        // A loaded level with no rows is reset too, so children that appeared since are found by
        // the next fetch.
        n->populated = false;
    }
}

LinkTreeModel::Node* LinkTreeModel::node(const QModelIndex& index) const
{
    // The invalid index stands for the top node, the parent of the root's row.
    if (!index.isValid())
        return const_cast<Node*>(&m_top);
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex LinkTreeModel::indexOfNode(Node* n) const
{
    if (!n || n == &m_top)
        return {};
    return createIndex(n->row, 0, n);
}

LinkRecord* LinkTreeModel::record(const QModelIndex& index) const
{
    return index.isValid() ? node(index)->record : nullptr;
}

QModelIndex LinkTreeModel::indexOf(const LinkRecord* record) const
{
    const auto found = m_byRecord.find(record);
    return found == m_byRecord.end() ? QModelIndex() : indexOfNode(found->second);
}

QModelIndex LinkTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = node(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex LinkTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOfNode(node(child)->parent);
}

int LinkTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children in this one-column model.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(node(parent)->children.size());
}

int LinkTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool LinkTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* n = node(parent);
    if (n == &m_top)
        return !n->children.empty();
    if (n->populated)
        return !n->children.empty();
    // An unloaded node asks its record directly, so the view can offer an expander before anything
    // is fetched.
    return HasVisibleChild(*n->record);
}

bool LinkTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* n = node(parent);
    return n != &m_top && !n->populated && HasVisibleChild(*n->record);
}

void LinkTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* n = node(parent);
    if (n == &m_top || n->populated)
        return;
    const std::vector<LinkRecord*> children = VisibleChildren(*n->record);
    // Marked loaded even when no child is visible, so canFetchMore stops reporting more for it.
    n->populated = true;
    if (children.empty())
        return;
    // Ordered before the rows are announced, so the view never sees them unsorted.
    std::vector<std::pair<QString, LinkRecord*>> keyed;
    keyed.reserve(children.size());
    for (LinkRecord* child : children)
        keyed.emplace_back(SortKey(*child), child);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    beginInsertRows(parent, 0, static_cast<int>(keyed.size()) - 1);
    for (auto& [key, child] : keyed)
        addChildNode(*n, child, std::move(key));
    endInsertRows();
}

QVariant LinkTreeModel::data(const QModelIndex& index, int role) const
{
    const LinkRecord* r = record(index);
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(r->label());
    case Qt::DecorationRole:
        return LinkIcons::instance().icon(*r);
    case Qt::ToolTipRole:
        return QString::fromStdString(r->url());
    case RecordRole:
        return QVariant::fromValue(static_cast<void*>(const_cast<LinkRecord*>(r)));
    default:
        return {};
    }
}

Qt::ItemFlags LinkTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Tree rows accept drops but, unlike the list's rows, are not drag sources.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

} // namespace vorrabine
