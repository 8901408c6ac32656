#pragma once

#include <QTreeWidget>

namespace vorrabine {

class FilterCondition;

// The filter tree as the filter bar shows it: one item per condition with its label,
// icon and info tip (the descriptions from the root down, joined by " and "). Children
// become items when their parent is expanded, and expanding or collapsing sets the
// node's expanded mark, which decides how the tree opens when it is shown again.
//
// Items copy their texts when they are made, so painting never reads a node: a tree
// replaced as a whole (a profile, a saved filter) cannot be reached through an item
// before the tree is shown again. Nodes are read only when the user acts on an item.
class FilterTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit FilterTreeWidget(QWidget* parent = nullptr);

    // Shows the tree under root from scratch, expanding every node whose mark is set;
    // the node selected before stays selected when it is still shown.
    void showTree(FilterCondition* root);
    // Shows a tree that replaced the one before (a loaded filter, the wizard's) with every
    // node open: such trees are small, and a user wants to see what arrived.
    void showWholeTree(FilterCondition& root);
    // Opens the nodes above node and scrolls it into view; the selection stays.
    void revealNode(FilterCondition& node);
    FilterCondition* selectedNode() const;
    // Selects the node's item when it is shown.
    void selectNode(const FilterCondition* node);
    // The item of a node, when it is shown.
    QTreeWidgetItem* itemOf(const FilterCondition* node) const;
    // Takes the labels and info tips of the shown items from their nodes again.
    void relabel();

    static FilterCondition* nodeOf(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* makeItem(FilterCondition& node, const QString& parentTip);
    void populate(QTreeWidgetItem* item);
    void describe(QTreeWidgetItem* item, const QString& parentTip);
};

} // namespace vorrabine
