#include "output/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorrabine {
namespace {

constexpr std::int64_t GbThreshold = 536'870'911;  // above this: Gb
constexpr std::int64_t MbThreshold = 524'287;      // above this: Mb
constexpr std::int64_t WholeKbThreshold = 101'277; // above this: whole Kb, cut off
constexpr std::int64_t KbThreshold = 1023;         // above this: Kb with one decimal
constexpr std::int64_t WholeBytesPerKb = 1024;
constexpr double BytesPerKb = 1024.0;
constexpr double BytesPerMb = 1'048'576.0;
constexpr double BytesPerGb = 1'073'741'824.0;

constexpr double SecondsPerDay = 86'400.0;
constexpr double SecondsPerHour = 3600.0;
constexpr double SecondsPerMinute = 60.0;
// Keeps the whole-number conversions of absurd durations (and infinity) defined:
// about 31 million years.
constexpr double LongestDuration = 1e15;

// Room for the longest result ("-2147483648b", "8589934592.0Gb", "11574074074dy 23hr").
constexpr std::size_t FormatBufferSize = 64;

} // namespace

std::string FormatDecimal(double value, int decimals)
{
    char text[FormatBufferSize * 8]; // room for any double in fixed notation
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return {};
    return std::string(text, end);
}

std::string FormatSize(std::int64_t bytes)
{
    char text[FormatBufferSize];
    if (bytes < 0) {
        // Negative counts only come from faults upstream; they show as the 32-bit value
        // that the size fields have always shown.
        std::snprintf(text, sizeof text, "%ldb", static_cast<long>(static_cast<std::int32_t>(bytes)));
    } else if (bytes > GbThreshold) {
        return FormatDecimal(static_cast<double>(bytes) / BytesPerGb, 1) + "Gb";
    } else if (bytes > MbThreshold) {
        return FormatDecimal(static_cast<double>(bytes) / BytesPerMb, 1) + "Mb";
    } else if (bytes > WholeKbThreshold) {
        std::snprintf(text, sizeof text, "%dKb", static_cast<int>(bytes / WholeBytesPerKb));
    } else if (bytes > KbThreshold) {
        return FormatDecimal(static_cast<double>(bytes) / BytesPerKb, 1) + "Kb";
    } else {
        std::snprintf(text, sizeof text, "%ldb", static_cast<long>(bytes));
    }
    return text;
}

std::string FormatDuration(double seconds)
{
    if (std::isnan(seconds))
        seconds = 0.0;
    if (seconds > LongestDuration)
        seconds = LongestDuration;

    char text[FormatBufferSize];
    if (seconds >= SecondsPerDay) {
        const auto days = static_cast<long long>(seconds / SecondsPerDay);
        const auto hours =
            static_cast<long long>((seconds - static_cast<double>(days) * SecondsPerDay) / SecondsPerHour);
        std::snprintf(text, sizeof text, "%llddy %lldhr", days, hours);
    } else if (seconds >= SecondsPerHour) {
        const auto hours = static_cast<int>(seconds / SecondsPerHour);
        const auto minutes = static_cast<int>((seconds - hours * SecondsPerHour) / SecondsPerMinute);
        std::snprintf(text, sizeof text, "%dh %dm", hours, minutes);
    } else if (seconds >= SecondsPerMinute) {
        const auto minutes = static_cast<int>(seconds / SecondsPerMinute);
        const auto rest = static_cast<int>(seconds - minutes * SecondsPerMinute);
        std::snprintf(text, sizeof text, "%dm %ds", minutes, rest);
    } else if (seconds < 1.0) {
        // Negative durations land here too and show with their sign.
        return FormatDecimal(seconds, 1) + "s";
    } else {
        std::snprintf(text, sizeof text, "%lds", static_cast<long>(seconds));
    }
    return text;
}

std::string FormatRate(std::int64_t bytes, double seconds)
{
    std::int64_t perSecond = 0;
    if (seconds != 0.0) {
        const double rate = static_cast<double>(bytes) / seconds;
        // A tiny or bogus interval must not turn into an undefined conversion.
        constexpr double Beyond64Bits = 9'223'372'036'854'775'808.0; // 2^63
        if (std::isnan(rate))
            perSecond = 0;
        else if (rate >= Beyond64Bits)
            perSecond = std::numeric_limits<std::int64_t>::max();
        else if (rate < -Beyond64Bits)
            perSecond = std::numeric_limits<std::int64_t>::min();
        else
            perSecond = static_cast<std::int64_t>(rate);
    }
    return FormatSize(perSecond);
}

} // namespace vorrabine
