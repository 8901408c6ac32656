#pragma once

#include <cstdint>
#include <optional>

namespace vorrabine {

// The units of the size dialog, in the order of its unit list.
enum class SizeUnit { Bytes = 0, Kb = 1, Mb = 2 };

// A byte limit as the size dialog shows it: a number and a unit.
struct SizeEntry {
    double number = 0;
    SizeUnit unit = SizeUnit::Kb;
};

// The dialog's own limit on the number, whatever the unit.
inline constexpr double MaxSizeNumber = 99999;

std::uint32_t UnitBytes(SizeUnit unit);

// Above 1048576 bytes in Mb, above 1024 in Kb, from 1 to 1024 in bytes, with the fraction
// kept (1536 is 1.5 Kb); 0, a new condition's limit, is 0 Kb.
SizeEntry ShownSize(std::uint32_t limit);

// The number times the unit, cut to whole bytes. Nothing when the number is negative,
// above MaxSizeNumber, or gives more bytes than the limit's 32 bits hold
// (4,294,967,295): such an entry is refused rather than wrapped.
std::optional<std::uint32_t> SizeEntryBytes(double number, SizeUnit unit);

// The largest number the unit takes, for the range message: MaxSizeNumber, or where the
// 32 bits end for Mb (4095.999, cut to three decimals).
double LargestSizeNumber(SizeUnit unit);

} // namespace vorrabine
