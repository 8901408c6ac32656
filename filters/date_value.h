#pragma once

#include "crawl/link_record.h"

#include <optional>
#include <string>

namespace vorrabine {

// A calendar moment as the filter texts keep it: days since 30 December 1899 as a double,
// the fraction being the time of day (0.5 is noon). Before that day the whole part counts
// days back and the fraction still counts forward into the day (-1.25 is 29 December 1899,
// 06:00). No time zone is attached: the value is the calendar reading of a clock.
struct DateValue {
    // Years 100 to 9999, the range every converter below handles.
    static constexpr double Earliest = -657434.0;
    static constexpr double Latest = 2958466.0;

    double days = 0;
    bool valid = false;

    static bool inRange(double days) { return days >= Earliest && days < Latest; }
};

// The current local time of day and date.
DateValue currentLocalDate();

// A moment measured on a linear scale (days since 30 December 1899), so that values on
// either side of that day compare and subtract correctly.
double linearDays(double dateDays);
double dateDaysFromLinear(double linear);

// The calendar reading of a file time in UTC, as file times convert without a zone;
// invalid outside the supported years.
DateValue dateFromFileTime(FileTime when);
// The file time whose UTC calendar reading is the date.
FileTime fileTimeFromDate(double dateDays);

// The date part in the user's locale date format ("%x"); empty outside the supported years.
std::string formatLocaleDate(double dateDays);

} // namespace vorrabine
