/*
 * Implements two filter conditions on a record's server modification date. ModifiedDateCondition
 * keeps a fixed date and a before-or-since form. RecentChangeCondition keeps a number of days and
 * recomputes its cutoff date from today's local date each time the number is set, read or
 * confirmed in its dialog. Both write their parameters as text that their readParameterText reads
 * back, and both hand the dialog to the configurator's overload for their own type.
 */
#include "filters/date_conditions.h"

#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"

namespace vorrabine {

ModifiedDateCondition::ModifiedDateCondition() : m_date(currentLocalDate()) {}

std::string ModifiedDateCondition::dateText() const
{
    // An invalid date shows as empty text in the description and the rejection reason.
    return m_date.valid ? formatLocaleDate(m_date.days) : std::string();
}

std::string ModifiedDateCondition::description() const
{
    return std::string("Objects modified ") + (before() ? "before" : "since") + " " + dateText();
}

void ModifiedDateCondition::appendRejectionReason(std::string& out) const
{
    out += "Object not modified ";
    out += before() ? "before" : "since";
    out += ' ';
    out += dateText();
}

void ModifiedDateCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_before);
    out += ',';
    // The date is written as a number of days with six decimals, which scanDouble reads back.
    appendFixed6(out, m_date.days);
}

bool ModifiedDateCondition::readParameterText(std::string_view text)
{
    const auto beforeRead = scanInteger(text);
    if (!beforeRead)
        return false;
    // The form flag is stored before the rest is checked, so a text that fails later still leaves
    // the new flag in place.
    m_before = clampToInt32(*beforeRead);
    if (!scanLiteral(text, ','))
        return false;
    const auto dateRead = scanDouble(text);
    // A date outside DateValue's range is refused and the old date is kept.
    if (!dateRead || !DateValue::inRange(*dateRead))
        return false;
    m_date = {*dateRead, true};
    return true;
}

bool ModifiedDateCondition::evaluate(LinkRecord& record)
{
    const FileTime modified = record.serverModified();
    // A record whose server time is unknown passes either form.
    if (modified == FileTime{})
        return true;
    // A known time against an invalid filter date fails.
    if (!m_date.valid)
        return false;
    // Compared as file times, so that a record modified exactly at the filter date is
    // equal to it and fails both forms.
    const FileTime filterTime = fileTimeFromDate(m_date.days);
    if (before())
        return modified < filterTime;
    const std::optional<FileTime> asked = record.ifModifiedSince();
    // The since form also raises the record's if-modified-since to the filter time when it had
    // none or an earlier one; a later value already there is kept.
    if (!asked || *asked < filterTime)
        record.setIfModifiedSince(filterTime);
    return modified > filterTime;
}

bool ModifiedDateCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

RecentChangeCondition::RecentChangeCondition()
{
    recomputeDate();
}

void RecentChangeCondition::recomputeDate()
{
    const DateValue now = currentLocalDate();
    // Today's date is turned into a linear day count, m_days is taken off and the result is turned
    // back into a date; an invalid today stays invalid.
    m_date = now.valid ? DateValue{dateDaysFromLinear(linearDays(now.days) - m_days), true} : now;
    // A cutoff outside the allowed range is kept but marked invalid.
    if (!DateValue::inRange(m_date.days))
        m_date.valid = false;
}

void RecentChangeCondition::setDays(std::int32_t days)
{
    m_days = days;
    recomputeDate();
}

std::string RecentChangeCondition::description() const
{
    return "Objects modified in the last " + std::to_string(m_days) + " days";
}

void RecentChangeCondition::appendRejectionReason(std::string& out) const
{
    out += "Object not modified in the last ";
    appendInteger(out, m_days);
    out += " days";
}

void RecentChangeCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_days);
}

bool RecentChangeCondition::readParameterText(std::string_view text)
{
    const auto daysRead = scanInteger(text);
    if (!daysRead)
        return false;
    // Going through setDays means the cutoff date is computed again from the new count.
    setDays(clampToInt32(*daysRead));
    return true;
}

bool RecentChangeCondition::configure(ConditionConfigurator& configurator)
{
    if (!configurator.configure(*this))
        return false;
    // Recomputed after OK, so the cutoff follows the days the dialog stored and today's date.
    recomputeDate();
    return true;
}

} // namespace vorrabine
