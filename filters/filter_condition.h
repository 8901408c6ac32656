#pragma once

#include "crawl/tree_node.h"
#include "filters/filter_kind.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace vorrabine {

class ConditionConfigurator;
class LinkRecord;

// One condition of the filter tree. Its own test looks at one link record; how a node
// combines with its children is the tree's business (filter_tree.h).
//
// Labels, descriptions and configure run on the user-interface thread; evaluate runs on
// the crawl's workers, each holding the node's lock (the tree takes it). A Modify from
// the filter bar holds the same lock while the dialog is open, so a worker that reaches
// the node waits for the dialog.
class FilterCondition : public TreeNode {
public:
    static constexpr std::string_view FilteredPrefix = "Filtered: ";

    // The label is the description, built anew at every call.
    std::string labelText() const override { return description(); }
    // Normal and selected icons of the filter bar.
    std::pair<int, int> iconIndices() const override { return {0, 1}; }
    // "<code>;" and the kind's parameters when the node has a parent; the parameters
    // alone for a root.
    std::string parameterText() const final;
    // Reads "<code>;..." from the front of a tree text and creates that kind; nothing for
    // an unknown code or a text without ";".
    std::unique_ptr<TreeNode> createChildFromText(std::string_view text) override;

    virtual FilterKind kind() const = 0;
    std::uint16_t kindCode() const { return static_cast<std::uint16_t>(kind()); }
    virtual std::string description() const = 0;
    // Appends the text that explains why a record failed this node ("Too big.").
    virtual void appendRejectionReason(std::string& out) const = 0;
    std::string rejectionReason() const;
    // Clears the caches of this node and of its subtree; called before every download.
    virtual void reset();
    // True when the record passes this node's own condition; children are not asked.
    [[nodiscard]] virtual bool evaluate(LinkRecord& record) = 0;
    // Edits the parameters through the kind's dialog; true on OK.
    [[nodiscard]] virtual bool configure(ConditionConfigurator& configurator) = 0;

    // Held while this node and its subtree check a record, and while its dialog is open.
    std::mutex& lock() const { return m_lock; }

protected:
    FilterCondition() = default;
    // Appends the kind's own parameters (what follows "<code>;").
    virtual void appendParameters(std::string& out) const = 0;

private:
    mutable std::mutex m_lock;
};

} // namespace vorrabine
