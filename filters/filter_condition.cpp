/*
 * Shared behaviour of condition nodes: building a node's parameter text, creating children from
 * tree text through the factory, collecting rejection text, and resetting a subtree.
 */
#include "filters/filter_condition.h"

#include "filters/filter_factory.h"
#include "filters/parameter_scan.h"

namespace vorrabine {

std::string FilterCondition::parameterText() const
{
    std::string out;
    // A root writes only its parameters ("0;1"); a child writes its code first ("9;0;1").
    if (parent()) {
        appendInteger(out, kindCode());
        out += ';';
    }
    appendParameters(out);
    return out;
}

std::unique_ptr<TreeNode> FilterCondition::createChildFromText(std::string_view text)
{
    return createConditionFromTreeText(text);
}

std::string FilterCondition::rejectionReason() const
{
    std::string out;
    appendRejectionReason(out);
    return out;
}

void FilterCondition::reset()
{
    // Every child is taken to be a FilterCondition; the base class only walks the subtree.
    for (TreeNode* child : children())
        static_cast<FilterCondition*>(child)->reset();
}

} // namespace vorrabine
