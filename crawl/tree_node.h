#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrabine {

// The node shared by the link tree and the filter tree. A node owns its children and
// keeps them in sorted order; the tree controls show any node through the virtual
// operations below without knowing its kind.
//
// The child array is read by the views while a worker adds children, so it is guarded by
// a lock, one of a small shared set picked by the node's address: a lock of each node's own
// would cost a big crawl 40 bytes a link. No node's lock is held while another's is taken.
// Children live until their parent destroys them (the tree is cleared on the
// user-interface thread), so a pointer handed out stays valid after the lock.
class TreeNode {
public:
    // More siblings than 2^20 are refused: the binary search gives up after 20 halvings.
    static constexpr int MaxInsertHalvings = 20;

    TreeNode() = default;
    virtual ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    virtual std::string labelText() const = 0;
    // True only when this label is the greater, bytewise as unsigned bytes; a label that
    // is a prefix of the other sorts first, equal labels give false.
    virtual bool sortsAfter(const TreeNode& other) const;
    virtual bool visible() const { return true; }
    virtual std::pair<int, int> iconIndices() const { return {0, 0}; }
    virtual int overlayIndex() const { return -1; }
    virtual std::string parameterText() const { return {}; }
    [[nodiscard]] virtual bool readParameterText(std::string_view) { return false; }
    virtual std::unique_ptr<TreeNode> createChildFromText(std::string_view) { return nullptr; }
    // The comparison used when inserting; forwards to sortsAfter.
    virtual bool sortsAfterForInsert(const TreeNode& other) const { return sortsAfter(other); }

    // Sorted insertion by binary search; a node equal to existing ones goes after them.
    // Returns the inserted node, or nullptr (and the node is destroyed) when refused.
    TreeNode* addChild(std::unique_ptr<TreeNode> child);
    // Unlinks the child and hands it back; clears this node's expanded mark when it was
    // the last one.
    std::unique_ptr<TreeNode> takeChild(TreeNode* child);
    // Destroys a node: unlinks it from its parent (if any) and frees it with its subtree.
    // A node without a parent must be owned elsewhere and is only emptied of children.
    static void destroy(TreeNode* node);
    void removeAllChildren();

    std::size_t childCount() const;
    TreeNode* childAt(std::size_t index) const;
    std::vector<TreeNode*> children() const;
    // Position of child among this node's children, or -1.
    int indexOf(const TreeNode* child) const;

    TreeNode* parent() const { return m_parent; }
    TreeNode* root();
    const TreeNode* root() const;

    bool expanded() const { return m_expanded.load(std::memory_order_relaxed) != 0; }
    void setExpanded(bool on) { m_expanded.store(on ? 1 : 0, std::memory_order_relaxed); }

private:
    std::mutex& childLock() const;

    TreeNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> m_children;
    std::atomic<std::int16_t> m_expanded{0};
};

// Bytewise comparison of two labels as unsigned bytes: true when a sorts after b.
bool labelSortsAfter(std::string_view a, std::string_view b);

} // namespace vorrabine
