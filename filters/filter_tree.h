#pragma once

#include "crawl/filter_check.h"
#include "filters/no_filter_condition.h"

#include <string>
#include <string_view>

namespace vorrabine {

// The one filter tree of the program: conditions under a fixed "No filter" root. A node
// passes a record when its own condition passes and, if it has children, one of them
// passes: children narrow their parent, siblings are alternatives. The root is never
// replaced; only its children change.
class FilterTree final : public FilterCheck, public FilterTreeText {
public:
    FilterTree() = default;
    FilterTree(const FilterTree&) = delete;
    FilterTree& operator=(const FilterTree&) = delete;

    NoFilterCondition& root() { return m_root; }
    const NoFilterCondition& root() const { return m_root; }

    [[nodiscard]] bool check(LinkRecord* record, std::string& reason) override;
    void reset() override;
    bool readsPageText() const override;

    std::string writeTreeText() const override;
    [[nodiscard]] bool replaceFromTreeText(std::string_view text) override;
    // The root with one "Servers from Root" child at its defaults: {9;0;1}.
    void buildDefaultTree() override;

private:
    NoFilterCondition m_root;
};

// Deeper groups of a tree text are not read: they would only serve to exhaust the stack
// of the recursive reader, checker and writer.
inline constexpr int MaxFilterTreeDepth = 256;

// Checks a record against a node and its subtree, depth first in child order, stopping at
// the first child that passes. Each node's lock is held from its own test until its
// subtree is done. On failure reason holds "Filtered: " and the reason of the last node
// whose own condition failed; on success it may hold the reason of a branch tried
// before, which callers ignore. No record passes.
[[nodiscard]] bool checkFilterNode(FilterCondition& node, LinkRecord* record, std::string& reason);

// The node's parameter text, then "{", the child's tree text and "}" for each child.
// Example: the root of the default tree gives "{9;0;1}".
std::string writeFilterTreeText(const FilterCondition& node);

// Reads a tree text into a node, consuming it from the front; what is left stays with the
// caller. The text before the first brace is the node's own parameter text; when the
// node accepts it, every "{<code>;...}" group becomes a new child (added to the existing
// ones). Example: "{3;0}{3;1{1;1,51200}}" read into the root gives two children, the
// second with a child of its own.
//
// Malformed texts are not refused; they give the partial tree the scan yields. A group
// with an unknown code makes no node; its parameters are skipped, its groups become
// children of the enclosing node and its closing brace ends the enclosing group. A group
// whose parameters are refused keeps its node with the values read so far, and its groups
// and closing brace are read in the same way. Groups more than MaxFilterTreeDepth levels
// below the root make no node either.
//
// Returns the last child created directly under the node, or nullptr.
FilterCondition* readFilterTreeText(FilterCondition& node, std::string_view& text);

} // namespace vorrabine
