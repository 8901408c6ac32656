#include "platform/internet_time.h"

#include <curl/curl.h>

#include <cstdio>

namespace vorrabine {
namespace {

constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Longer than any date header a server sends; longer texts are not dates.
constexpr std::size_t MaxDateLength = 128;
constexpr std::size_t FormattedSize = 64;

} // namespace

std::string FormatInternetTime(std::time_t time)
{
    std::tm parts{};
    if (!gmtime_r(&time, &parts))
        return {};
    // The names are fixed English words whatever the locale, so no strftime.
    char text[FormattedSize];
    int length = std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DayNames[parts.tm_wday % 7],
                               parts.tm_mday, MonthNames[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                               parts.tm_min, parts.tm_sec);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text)
        return {};
    return std::string(text, static_cast<std::size_t>(length));
}

std::string FormatInternetTime(std::chrono::system_clock::time_point time)
{
    return FormatInternetTime(std::chrono::system_clock::to_time_t(time));
}

// Examples: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
// "Sun Nov  6 08:49:37 1994".
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text)
{
    if (text.empty() || text.size() > MaxDateLength || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string terminated(text);
    const time_t parsed = curl_getdate(terminated.c_str(), nullptr);
    // curl reports failure as -1, which as a date is the last second of 1969: no server
    // sends that one.
    if (parsed == static_cast<time_t>(-1))
        return std::nullopt;
    // The clock counts nanoseconds: beyond about 292 years either side of 1970 a date
    // cannot be held ("02 Nov 8894" would wrap round to some other time).
    using std::chrono::seconds;
    using Clock = std::chrono::system_clock;
    constexpr auto latest = std::chrono::duration_cast<seconds>(Clock::time_point::max().time_since_epoch()).count();
    constexpr auto earliest = std::chrono::duration_cast<seconds>(Clock::time_point::min().time_since_epoch()).count();
    if (parsed > latest || parsed < earliest)
        return std::nullopt;
    return Clock::from_time_t(parsed);
}

} // namespace vorrabine
