#pragma once

#include "filters/filter_condition.h"

#include <cstdint>

namespace vorrabine {

// "Object size": the announced length against a 32-bit byte limit, smaller or larger.
class SizeCondition : public FilterCondition {
public:
    FilterKind kind() const override { return FilterKind::Size; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "1,51200": smaller, a comma, the limit as a signed 32-bit number (a limit of 2 GB or
    // more reads as a negative number and stands for the same bits). Both fields become 0
    // when the text does not hold both numbers or the limit does not fit in 32 bits.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    // Equal lengths fail both forms; an unknown length (0) fails "larger".
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    bool smaller() const { return m_smaller != 0; }
    void setSmaller(bool on) { m_smaller = on ? 1 : 0; }
    std::uint32_t limit() const { return m_limit; }
    void setLimit(std::uint32_t bytes) { m_limit = bytes; }

protected:
    void appendParameters(std::string& out) const override;

private:
    std::int32_t m_smaller = 1;
    std::uint32_t m_limit = 0;
};

} // namespace vorrabine
