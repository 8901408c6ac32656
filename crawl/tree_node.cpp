#include "crawl/tree_node.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vorrabine {
namespace {

constexpr std::size_t ChildLockCount = 256;

// Each on a cache line of its own, so that workers on different pages do not slow one
// another down through a shared line.
struct alignas(64) ChildLock {
    std::mutex lock;
};

std::array<ChildLock, ChildLockCount> g_childLocks;

} // namespace

std::mutex& TreeNode::childLock() const
{
    // Nodes are heap blocks at least 64 bytes apart: the low bits say nothing.
    const auto address = reinterpret_cast<std::uintptr_t>(this);
    return g_childLocks[(address >> 6) % ChildLockCount].lock;
}

bool labelSortsAfter(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    const int cmp = common ? std::memcmp(a.data(), b.data(), common) : 0; // memcmp compares unsigned bytes
    if (cmp != 0)
        return cmp > 0;
    return a.size() > b.size();
}

TreeNode::~TreeNode()
{
    // Children go first, deepest first, through their own destructors.
    std::vector<std::unique_ptr<TreeNode>> doomed;
    {
        std::lock_guard lock(childLock());
        doomed.swap(m_children);
    }
    for (auto& child : doomed)
        child->m_parent = nullptr;
}

bool TreeNode::sortsAfter(const TreeNode& other) const
{
    return labelSortsAfter(labelText(), other.labelText());
}

TreeNode* TreeNode::addChild(std::unique_ptr<TreeNode> child)
{
    if (!child)
        return nullptr;
    std::lock_guard lock(childLock());
    std::size_t low = 0;
    std::size_t high = m_children.size();
    int halvings = 0;
    while (low < high) {
        if (++halvings > MaxInsertHalvings)
            return nullptr;
        const std::size_t middle = low + (high - low) / 2;
        // Equal labels keep the order they were added in, so a tree read back from its
        // text has its siblings in the order they were written.
        if (m_children[middle]->sortsAfterForInsert(*child))
            high = middle;
        else
            low = middle + 1;
    }
    child->m_parent = this;
    TreeNode* raw = child.get();
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(low), std::move(child));
    return raw;
}

std::unique_ptr<TreeNode> TreeNode::takeChild(TreeNode* child)
{
    std::lock_guard lock(childLock());
    auto it =
        std::find_if(m_children.begin(), m_children.end(), [child](const auto& owned) { return owned.get() == child; });
    if (it == m_children.end())
        return nullptr;
    std::unique_ptr<TreeNode> taken = std::move(*it);
    m_children.erase(it);
    taken->m_parent = nullptr;
    if (m_children.empty())
        setExpanded(false);
    return taken;
}

void TreeNode::destroy(TreeNode* node)
{
    if (!node)
        return;
    if (node->m_parent)
        node->m_parent->takeChild(node); // the returned owner frees the node here
    else
        node->removeAllChildren();
}

void TreeNode::removeAllChildren()
{
    std::vector<std::unique_ptr<TreeNode>> doomed;
    {
        std::lock_guard lock(childLock());
        doomed.swap(m_children);
    }
    for (auto& child : doomed)
        child->m_parent = nullptr;
    setExpanded(false);
}

std::size_t TreeNode::childCount() const
{
    std::lock_guard lock(childLock());
    return m_children.size();
}

TreeNode* TreeNode::childAt(std::size_t index) const
{
    std::lock_guard lock(childLock());
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

std::vector<TreeNode*> TreeNode::children() const
{
    std::lock_guard lock(childLock());
    std::vector<TreeNode*> out;
    out.reserve(m_children.size());
    for (const auto& child : m_children)
        out.push_back(child.get());
    return out;
}

int TreeNode::indexOf(const TreeNode* child) const
{
    std::lock_guard lock(childLock());
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

TreeNode* TreeNode::root()
{
    TreeNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

const TreeNode* TreeNode::root() const
{
    const TreeNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

} // namespace vorrabine
