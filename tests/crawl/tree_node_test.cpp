/*
 * Tests for TreeNode's child ordering, label comparison and destruction, using a minimal subclass
 * whose label is fixed at construction. Children are kept sorted by label with a bytewise unsigned
 * comparison, equal labels keep insertion order, and destroying a parent's last child clears its
 * expanded mark.
 */
#include "crawl/tree_node.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

// The smallest concrete node: its label is the only thing the ordering reads.
class LabelNode : public TreeNode {
public:
    explicit LabelNode(std::string label) : m_label(std::move(label)) {}
    std::string labelText() const override { return m_label; }

private:
    std::string m_label;
};

std::vector<std::string> labels(const TreeNode& node)
{
    std::vector<std::string> out;
    // Collects labels in the parent's stored order, so comparing the vector checks the sort.
    for (TreeNode* child : node.children())
        out.push_back(child->labelText());
    return out;
}

TEST(TreeNode, ChildrenAreKeptSortedAndEqualLabelsKeepTheirOrder)
{
    LabelNode root("root");
    root.addChild(std::make_unique<LabelNode>("b"));
    TreeNode* firstB = root.childAt(0);
    root.addChild(std::make_unique<LabelNode>("a"));
    root.addChild(std::make_unique<LabelNode>("c"));
    // addChild returns the inserted node, which may sit at any index after sorting.
    TreeNode* secondB = root.addChild(std::make_unique<LabelNode>("b"));
    EXPECT_EQ(labels(root), (std::vector<std::string>{"a", "b", "b", "c"}));
    EXPECT_EQ(root.indexOf(firstB), 1);
    // A new equal label goes after every existing equal one, so the earlier "b" stays at 1 and the
    // later one lands at 2.
    EXPECT_EQ(root.indexOf(secondB), 2);
    TreeNode* thirdB = root.addChild(std::make_unique<LabelNode>("b"));
    EXPECT_EQ(root.indexOf(thirdB), 3);
    EXPECT_EQ(secondB->parent(), &root);
}

TEST(TreeNode, LabelOrderIsBytewiseUnsigned)
{
    struct Case {
        const char* a;
        const char* b;
        bool aAfterB;
    };
    const Case cases[] = {
        {"ab", "abc", false},    {"abc", "ab", true}, {"b", "a", true}, {"a", "a", false},
        {"\xC3\xA9", "z", true}, {"B", "a", false},   {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelSortsAfter(c.a, c.b), c.aAfterB) << c.a << " vs " << c.b;
}

TEST(TreeNode, DestroyingTheLastChildClearsExpandedMark)
{
    LabelNode root("root");
    TreeNode* parent = root.addChild(std::make_unique<LabelNode>("p"));
    TreeNode* one = parent->addChild(std::make_unique<LabelNode>("1"));
    TreeNode* two = parent->addChild(std::make_unique<LabelNode>("2"));
    // The grandchild checks that destroying a node with children of its own still detaches it from
    // its parent.
    two->addChild(std::make_unique<LabelNode>("grandchild"));
    parent->setExpanded(true);

    TreeNode::destroy(one);
    EXPECT_TRUE(parent->expanded());
    EXPECT_EQ(parent->childCount(), 1u);
    TreeNode::destroy(two);
    // The expanded mark is cleared only when the last child goes, not after the first.
    EXPECT_FALSE(parent->expanded());
    EXPECT_EQ(parent->childCount(), 0u);
    EXPECT_EQ(parent->root(), &root);
}

} // namespace
} // namespace vorrabine
