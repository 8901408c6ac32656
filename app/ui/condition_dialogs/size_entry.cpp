/*
 * Converts between a byte limit held in 32 bits and the number and unit that the size dialog
 * shows. Bytes, Kb and Mb are powers of 1024.
 */
#include "app/ui/condition_dialogs/size_entry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorrabine {
namespace {

constexpr std::uint32_t Kb = 1024;
constexpr std::uint32_t Mb = 1024 * 1024;
constexpr double LargestBytes = std::numeric_limits<std::uint32_t>::max();
constexpr double Thousandths = 1000;

} // namespace

std::uint32_t UnitBytes(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Bytes:
        return 1;
    case SizeUnit::Kb:
        return Kb;
    case SizeUnit::Mb:
        return Mb;
    }
    return 1;
}

SizeEntry ShownSize(std::uint32_t limit)
{
    if (limit > Mb)
        return {double(limit) / Mb, SizeUnit::Mb};
    if (limit > Kb)
        return {double(limit) / Kb, SizeUnit::Kb};
    if (limit >= 1)
        return {double(limit), SizeUnit::Bytes};
    return {0, SizeUnit::Kb};
}

std::optional<std::uint32_t> SizeEntryBytes(double number, SizeUnit unit)
{
    if (!std::isfinite(number) || number < 0 || number > MaxSizeNumber)
        return std::nullopt;
    // The value is floored before the range test, so 1.0005 Kb gives 1024.512 and becomes 1024
    // bytes.
    const double bytes = std::floor(number * UnitBytes(unit));
    if (bytes > LargestBytes)
        return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

double LargestSizeNumber(SizeUnit unit)
{
    // For Mb, 4294967295 / 1048576 is about 4095.99999, and cutting to thousandths makes it
    // 4095.999. For bytes and Kb the result is above 99999, so MaxSizeNumber is used.
    const double fitting = std::floor(LargestBytes / UnitBytes(unit) * Thousandths) / Thousandths;
    return std::min(MaxSizeNumber, fitting);
}

} // namespace vorrabine
