/*
 * Converts between the date values of the filter texts, the linear day scale, the system clock,
 * file times and locale text. A negative date value goes through linearDays before the Unix-epoch
 * offset is applied. A computed linear value goes through dateDaysFromLinear before it is returned
 * as a date value. Results outside the supported years come back invalid or empty.
 */
#include "filters/date_value.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace vorrabine {

namespace {

constexpr double SecondsPerDay = 86400.0;
// Days from 30 December 1899 to 1 January 1970.
constexpr double UnixEpochDays = 25569.0;
constexpr std::size_t DateTextBufferSize = 128;

} // namespace

double linearDays(double dateDays)
{
    if (dateDays >= 0)
        return dateDays;
    // A negative value's whole part is its ceiling, and its fraction is added forward: -1.25 gives
    // whole -1 and linear -1 + 0.25 = -0.75.
    const double whole = std::ceil(dateDays);
    return whole + (whole - dateDays);
}

double dateDaysFromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    // A whole negative value is kept as it is: -2 stays -2.
    return fraction == 0 ? whole : whole + 1 - fraction;
}

DateValue currentLocalDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // A failed local conversion returns a default DateValue, whose valid flag is false.
    if (!localtime_r(&now, &local))
        return {};
    using namespace std::chrono;
    // The local calendar day counts days from 1 January 1970. Adding UnixEpochDays and the time of
    // day makes the value count from 1899: noon adds 43200 / 86400 = 0.5.
    const sys_days day = year(local.tm_year + 1900) / month(static_cast<unsigned>(local.tm_mon + 1))
        / std::chrono::day(static_cast<unsigned>(local.tm_mday));
    const double secondsIntoDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    const double linear =
        static_cast<double>(day.time_since_epoch().count()) + UnixEpochDays + secondsIntoDay / SecondsPerDay;
    return {dateDaysFromLinear(linear), true};
}

DateValue dateFromFileTime(FileTime when)
{
    using namespace std::chrono;
    // Seconds on the file clock are taken as counting from 1 January 1970, which is why
    // UnixEpochDays is added: 86400 seconds give 25570.
    const double seconds = duration<double>(when.time_since_epoch()).count();
    const double days = dateDaysFromLinear(seconds / SecondsPerDay + UnixEpochDays);
    if (!DateValue::inRange(days))
        return {};
    return {days, true};
}

FileTime fileTimeFromDate(double dateDays)
{
    using namespace std::chrono;
    // The clock's ticks span a few centuries only; dates beyond them stick to its ends.
    const double seconds = (linearDays(dateDays) - UnixEpochDays) * SecondsPerDay;
    constexpr double Margin = 0.999; // keeps the rounding of the conversion inside the range
    const double lowest = duration<double>(FileTime::duration::min()).count() * Margin;
    const double highest = duration<double>(FileTime::duration::max()).count() * Margin;
    // The comparisons are negated so that a NaN, which fails both, maps to the clock's minimum.
    if (!(seconds > lowest))
        return FileTime(FileTime::duration::min());
    if (!(seconds < highest))
        return FileTime(FileTime::duration::max());
    return FileTime(duration_cast<FileTime::duration>(duration<double>(seconds)));
}

std::string formatLocaleDate(double dateDays)
{
    if (!DateValue::inRange(dateDays))
        return {};
    // Flooring before the cast makes moments before 1970 round down to the earlier second rather
    // than toward zero.
    const double seconds = std::floor((linearDays(dateDays) - UnixEpochDays) * SecondsPerDay);
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    // The value has no zone, so reading it in UTC gives back the same calendar reading.
    if (!gmtime_r(&moment, &calendar))
        return {};
    char buffer[DateTextBufferSize];
    // strftime returns 0 when the text does not fit the buffer, which yields an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%x", &calendar);
    return std::string(buffer, length);
}

} // namespace vorrabine
