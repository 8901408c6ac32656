/*
 * Writes and reads the filter tree text, where a node is its parameter text followed by each child
 * wrapped in braces, and checks records against the tree. A record passes a node when it passes
 * the node's own condition and, if the node has children, the subtree of at least one child. So a
 * path down the tree is a conjunction, and siblings are alternatives. FilterTree applies these
 * functions to its root node.
 */
#include "filters/filter_tree.h"

#include "filters/depth_conditions.h"
#include "filters/filter_factory.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorrabine {

namespace {

FilterCondition* conditionAt(const FilterCondition& node, std::size_t index)
{
    return static_cast<FilterCondition*>(node.childAt(index));
}

int levelOf(const TreeNode& node)
{
    int level = 0;
    for (const TreeNode* up = node.parent(); up; up = up->parent())
        ++level;
    return level;
}

void appendTreeText(const FilterCondition& node, std::string& out)
{
    out += node.parameterText();
    // A server-depth child holding a depth child is written as "{9;0;1{6;3;1}}".
    for (std::size_t i = 0; const FilterCondition* child = conditionAt(node, i); ++i) {
        out += '{';
        appendTreeText(*child, out);
        out += '}';
    }
}

FilterCondition* readInto(FilterCondition& node, std::string_view& text, int level)
{
    node.setExpanded(false);
    // An empty text reads nothing: the node keeps its current parameters and gets no children.
    if (text.empty())
        return nullptr;
    std::string_view parameters;
    const std::size_t brace = text.find_first_of("{}");
    if (brace != std::string_view::npos) {
        parameters = text.substr(0, brace);
        text.remove_prefix(brace);
    }
    // If the node's parameters cannot be read, none of its children are read.
    if (!node.readParameterText(parameters))
        return nullptr;

    FilterCondition* lastCreated = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A "}" closes this node; it is consumed before returning to the parent.
        if (c == '}') {
            text.remove_prefix(i + 1);
            return lastCreated;
        }
        if (c != '{') {
            ++i;
            continue;
        }
        text.remove_prefix(i + 1);
        i = 0;
        const std::optional<std::int64_t> code = takeKindCode(text);
        // An unknown code, or a level beyond MaxFilterTreeDepth, creates nothing; its code and ";"
        // are already consumed.
        if (!code || *code < 0 || *code >= FilterKindCount || level + 1 > MaxFilterTreeDepth)
            continue;
        std::unique_ptr<FilterCondition> child = createFilterCondition(static_cast<int>(*code));
        // The child takes its place among its siblings by the label its parameters give
        // it, so that a written tree reads back in the same order.
        readInto(*child, text, level + 1);
        // lastCreated tracks the last child the parent accepted.
        if (TreeNode* added = node.addChild(std::move(child)))
            lastCreated = static_cast<FilterCondition*>(added);
    }
    // Only skipped characters are left; nobody above would make anything of them.
    text.remove_prefix(i);
    return lastCreated;
}

} // namespace

bool checkFilterNode(FilterCondition& node, LinkRecord* record, std::string& reason)
{
    // The lock is held while the children are checked, so locks are taken from the root downward.
    std::lock_guard guard(node.lock());
    // Without a record, the node passes without evaluating.
    if (!record)
        return true;
    // Each failing node overwrites reason. With children A and B, where A fails and B passes, the
    // result is true but reason still holds A's text.
    if (!node.evaluate(*record)) {
        reason.assign(FilterCondition::FilteredPrefix);
        node.appendRejectionReason(reason);
        return false;
    }
    FilterCondition* child = conditionAt(node, 0);
    if (!child)
        return true;
    // Children are tried in order, and the first one that passes ends the search.
    for (std::size_t i = 1; child; child = conditionAt(node, i++))
        if (checkFilterNode(*child, record, reason))
            return true;
    return false;
}

std::string writeFilterTreeText(const FilterCondition& node)
{
    std::string out;
    appendTreeText(node, out);
    return out;
}

FilterCondition* readFilterTreeText(FilterCondition& node, std::string_view& text)
{
    // The ancestor count starts the depth limit at the node's real place in the tree.
    return readInto(node, text, levelOf(node));
}

bool FilterTree::check(LinkRecord* record, std::string& reason)
{
    return checkFilterNode(m_root, record, reason);
}

void FilterTree::reset()
{
    m_root.reset();
}

bool FilterTree::readsPageText() const
{
    std::vector<const TreeNode*> nodes{&m_root};
    while (!nodes.empty()) {
        const auto* node = static_cast<const FilterCondition*>(nodes.back());
        nodes.pop_back();
        // The tree reads page text when any node is a keyword condition.
        if (node->kind() == FilterKind::Keyword)
            return true;
        for (const TreeNode* child : node->children())
            nodes.push_back(child);
    }
    return false;
}

std::string FilterTree::writeTreeText() const
{
    return writeFilterTreeText(m_root);
}

bool FilterTree::replaceFromTreeText(std::string_view text)
{
    // The old children are removed first, so a failed read leaves whatever was read up to that
    // point.
    m_root.removeAllChildren();
    // A text that yields no child reports false, even if the root's parameters were read.
    return readFilterTreeText(m_root, text) != nullptr;
}

void FilterTree::buildDefaultTree()
{
    m_root.removeAllChildren();
    // The default server-depth child has a limit of 0, so only links on the root's server pass.
    m_root.addChild(std::make_unique<ServerDepthCondition>());
}

} // namespace vorrabine
