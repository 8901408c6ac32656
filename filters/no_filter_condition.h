#pragma once

#include "filters/filter_condition.h"

namespace vorrabine {

// Passes every record. The root of every filter tree is one of these.
class NoFilterCondition : public FilterCondition {
public:
    FilterKind kind() const override { return FilterKind::NoFilter; }
    std::string description() const override { return "All objects"; }
    void appendRejectionReason(std::string& out) const override { out += "No info."; }
    // Any text is accepted and changes nothing.
    [[nodiscard]] bool readParameterText(std::string_view) override { return true; }
    [[nodiscard]] bool evaluate(LinkRecord&) override { return true; }
    // There is nothing to edit.
    [[nodiscard]] bool configure(ConditionConfigurator&) override { return true; }

protected:
    void appendParameters(std::string&) const override {}
};

} // namespace vorrabine
