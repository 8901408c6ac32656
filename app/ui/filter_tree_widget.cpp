/*
 * Shows a filter tree lazily: makeItem copies a node's label, icon and tip into a new item, and
 * populate makes an item's children only the first time it is expanded. The item keeps the node's
 * address under NodeRole, which nodeOf reads back. showTree rebuilds everything from the root, and
 * showWholeTree and revealNode set expanded marks first so that showTree opens those nodes. The
 * expand and collapse signals write the marks back into the nodes, so the next rebuild opens the
 * same branches.
 */
#include "app/ui/filter_tree_widget.h"

#include "filters/filter_condition.h"
#include "resources/art/art_icon.h"
#include "views/view_text.h"

#include <QTreeWidgetItemIterator>

namespace vorrabine {
namespace {

// Holds the condition's raw address; items own nothing, and nodeOf only casts it back.
constexpr int NodeRole = Qt::UserRole + 1;
// Set once an item's children have been made, so populate builds them only once per item.
constexpr int PopulatedRole = Qt::UserRole + 2;
const QString TipJoint = QStringLiteral(" and ");
constexpr int IconSize = 16;

// Icon 0 of the filter images for a node, icon 1 while it is selected.
QIcon nodeIcon()
{
    // Built on first use and shared by every item.
    static const QIcon icon = [] {
        QIcon both;
        both.addPixmap(ArtIcon("filter-node").pixmap(IconSize), QIcon::Normal);
        both.addPixmap(ArtIcon("filter-node-selected").pixmap(IconSize), QIcon::Selected);
        return both;
    }();
    return icon;
}

// Marks node and its whole subtree, recursively, so that showTree opens every level.
void markExpanded(FilterCondition& node)
{
    node.setExpanded(true);
    for (TreeNode* child : node.children())
        markExpanded(*static_cast<FilterCondition*>(child));
}

// Example: a parent tip "A" and the label "B" give "A and B"; the top item's empty parent tip
// gives just "B".
QString tipAfter(const QString& parentTip, const QString& label)
{
    return parentTip.isEmpty() ? label : parentTip + TipJoint + label;
}

} // namespace

FilterTreeWidget::FilterTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tree1042"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setIconSize(QSize(IconSize, IconSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Expanding an item populated by populate fires this again; the populated mark makes the
    // second populate return at once.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        populate(item);
        if (FilterCondition* node = nodeOf(item))
            node->setExpanded(true);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        if (FilterCondition* node = nodeOf(item))
            node->setExpanded(false);
    });
}

FilterCondition* FilterTreeWidget::nodeOf(const QTreeWidgetItem* item)
{
    // A null item, as from an empty selection, gives null rather than being dereferenced.
    return item ? static_cast<FilterCondition*>(item->data(0, NodeRole).value<void*>()) : nullptr;
}

void FilterTreeWidget::describe(QTreeWidgetItem* item, const QString& parentTip)
{
    const QString label = ViewText(nodeOf(item)->labelText());
    item->setText(0, label);
    item->setToolTip(0, tipAfter(parentTip, label));
}

QTreeWidgetItem* FilterTreeWidget::makeItem(FilterCondition& node, const QString& parentTip)
{
    auto* item = new QTreeWidgetItem();
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(&node)));
    item->setIcon(0, nodeIcon());
    describe(item, parentTip);
    // The indicator is shown from the node's child count, because the child items do not exist
    // until the first expand.
    item->setChildIndicatorPolicy(node.childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicator);
    return item;
}

void FilterTreeWidget::populate(QTreeWidgetItem* item)
{
    FilterCondition* node = nodeOf(item);
    if (!node || item->data(0, PopulatedRole).toBool())
        return;
    // Marked before the children are made, so the recursive expands below cannot populate this
    // item twice.
    item->setData(0, PopulatedRole, true);
    QList<QTreeWidgetItem*> children;
    for (TreeNode* child : node->children())
        children.append(makeItem(*static_cast<FilterCondition*>(child), item->toolTip(0)));
    // The children are added before any is expanded, because setExpanded has no effect on an item
    // that is not yet in a tree widget.
    item->addChildren(children);
    for (QTreeWidgetItem* child : children) {
        if (nodeOf(child)->expanded()) {
            populate(child);
            child->setExpanded(true);
        }
    }
}

void FilterTreeWidget::showTree(FilterCondition* root)
{
    // Taken before clear() deletes the items; selectNode only compares the pointer, and restores
    // the selection only if that node is shown again.
    const FilterCondition* selected = selectedNode();
    clear();
    if (!root)
        return;
    QTreeWidgetItem* top = makeItem(*root, QString());
    addTopLevelItem(top);
    if (root->expanded()) {
        populate(top);
        top->setExpanded(true);
    }
    selectNode(selected);
}

void FilterTreeWidget::showWholeTree(FilterCondition& root)
{
    markExpanded(root);
    showTree(&root);
}

void FilterTreeWidget::revealNode(FilterCondition& node)
{
    // Marks every ancestor up to the root, then rebuilds from the root so that populate makes the
    // items on the way down to node.
    for (TreeNode* above = node.parent(); above; above = above->parent())
        above->setExpanded(true);
    showTree(static_cast<FilterCondition*>(node.root()));
    if (QTreeWidgetItem* item = itemOf(&node))
        scrollToItem(item);
}

FilterCondition* FilterTreeWidget::selectedNode() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : nodeOf(items.first());
}

QTreeWidgetItem* FilterTreeWidget::itemOf(const FilterCondition* node) const
{
    if (!node)
        return nullptr;
    // Scans every shown item in order, so a node under a collapsed, never-populated parent is not
    // found.
    for (QTreeWidgetItemIterator it(const_cast<FilterTreeWidget*>(this)); *it; ++it) {
        if (nodeOf(*it) == node)
            return *it;
    }
    return nullptr;
}

void FilterTreeWidget::selectNode(const FilterCondition* node)
{
    if (QTreeWidgetItem* item = itemOf(node))
        setCurrentItem(item);
}

void FilterTreeWidget::relabel()
{
    // The iterator visits a parent before its children, so each child's tip is built from the
    // parent's already renewed tip.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QTreeWidgetItem* parent = (*it)->parent();
        describe(*it, parent ? parent->toolTip(0) : QString());
    }
}

} // namespace vorrabine
