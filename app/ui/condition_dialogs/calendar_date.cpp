#include "app/ui/condition_dialogs/calendar_date.h"

#include <cmath>

namespace vorrabine {
namespace {

const QDate DayZero(1899, 12, 30);

} // namespace

QDate CalendarDateOf(const DateValue& value)
{
    if (!value.valid || !DateValue::inRange(value.days))
        return QDate::currentDate();
    return DayZero.addDays(static_cast<qint64>(std::trunc(value.days)));
}

DateValue WithCalendarDate(const DateValue& value, const QDate& day)
{
    const bool known = value.valid && DateValue::inRange(value.days);
    const double timeOfDay = known ? std::fabs(value.days - std::trunc(value.days)) : 0.0;
    const auto whole = static_cast<double>(DayZero.daysTo(day));
    // Before day zero the whole part counts back and the fraction still counts forward.
    DateValue moved;
    moved.days = whole >= 0 ? whole + timeOfDay : whole - timeOfDay;
    moved.valid = true;
    return moved;
}

} // namespace vorrabine
