#include "platform/retry_after.h"

#include "platform/internet_time.h"

namespace vorrabine {
namespace {

// More digits than this are a pause of years: kept as the largest number, not overflowed.
constexpr std::size_t MaxDigits = 9;

} // namespace

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    if (value.empty())
        return std::nullopt;
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        if (value.size() > MaxDigits)
            return std::chrono::seconds(999'999'999);
        long long seconds = 0;
        for (char c : value)
            seconds = seconds * 10 + (c - '0');
        return std::chrono::seconds(seconds);
    }
    const std::optional<std::chrono::system_clock::time_point> when = ParseHttpDate(value);
    if (!when)
        return std::nullopt;
    if (*when <= now)
        return std::chrono::seconds::zero();
    // A part of a second still to wait counts as a whole one.
    return std::chrono::ceil<std::chrono::seconds>(*when - now);
}

} // namespace vorrabine
