#pragma once

#include "filters/date_value.h"
#include "filters/filter_condition.h"

#include <cstdint>

namespace vorrabine {

// "Date last modified": the server's modification date before or since a date. The
// "since" form also makes the record's conditional request ask only for changes after
// that date.
class ModifiedDateCondition : public FilterCondition {
public:
    // The date starts as the moment of creation.
    ModifiedDateCondition();

    FilterKind kind() const override { return FilterKind::ModifiedDate; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "0,45123.500000": before, a comma, the date value. Fails unless both are read and the
    // date is a finite value within the years 100 to 9999; before keeps a value read first.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    // An unknown modification date passes; equal dates fail both forms.
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    bool before() const { return m_before != 0; }
    void setBefore(bool on) { m_before = on ? 1 : 0; }
    const DateValue& date() const { return m_date; }
    void setDate(DateValue date) { m_date = date; }

protected:
    void appendParameters(std::string& out) const override;
    std::string dateText() const;

    std::int32_t m_before = 0;
    DateValue m_date;
};

// "Days since last modified": the "since" form with a date a number of whole days before
// the moment the condition was created, read or configured.
class RecentChangeCondition : public ModifiedDateCondition {
public:
    static constexpr std::int32_t DefaultDays = 7;

    RecentChangeCondition();

    FilterKind kind() const override { return FilterKind::RecentChange; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "30": the number of days; the date is computed again from it.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    std::int32_t days() const { return m_days; }
    // Also moves the date to now minus that many days.
    void setDays(std::int32_t days);

protected:
    void appendParameters(std::string& out) const override;

private:
    void recomputeDate();

    std::int32_t m_days = DefaultDays;
};

} // namespace vorrabine
