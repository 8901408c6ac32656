#pragma once

#include "filters/filter_condition.h"

#include <cstdint>

namespace vorrabine {

// "Download time": the time spent reading the object so far must not exceed a number of
// seconds.
class DownloadTimeCondition : public FilterCondition {
public:
    static constexpr std::int32_t DefaultSeconds = 20;

    FilterKind kind() const override { return FilterKind::DownloadTime; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "20": the integer at the front; a text without one changes nothing. Never fails.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    std::int32_t seconds() const { return m_seconds; }
    void setSeconds(std::int32_t seconds) { m_seconds = seconds; }

protected:
    void appendParameters(std::string& out) const override;

private:
    std::int32_t m_seconds = DefaultSeconds;
};

} // namespace vorrabine
