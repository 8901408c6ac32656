#pragma once

#include "filters/date_value.h"

#include <QDate>

namespace vorrabine {

// The calendar day of a date value (its whole days counted from 30 December 1899); an
// invalid value gives today.
QDate CalendarDateOf(const DateValue& value);

// The value moved to another day with its time of day kept (45123.5 moved one day on is
// 45124.5).
DateValue WithCalendarDate(const DateValue& value, const QDate& day);

} // namespace vorrabine
