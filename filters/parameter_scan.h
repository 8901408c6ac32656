#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Readers for the numbers of a condition's parameter text. They follow the C library's
// scanning rules (white space before a number is skipped, a sign is allowed) but never
// depend on the locale, so a text written on one machine reads the same on another.

// Example: "  -42;1" yields -42 and leaves ";1". Nothing is consumed when no digit follows
// the optional white space and sign. Values beyond the 64-bit range saturate.
[[nodiscard]] std::optional<std::int64_t> scanInteger(std::string_view& text);

// Example: " 45123.500000" yields 45123.5. Accepts the decimal forms written by
// appendFixed6 (and exponents); refuses "inf" and "nan".
[[nodiscard]] std::optional<double> scanDouble(std::string_view& text);

// Consumes the one character c when it stands at the front of text.
[[nodiscard]] bool scanLiteral(std::string_view& text, char c);

// The integer at the front of text, 0 when there is none (the rule of atoi).
std::int64_t leadingInteger(std::string_view text);

// Clamps to the range of a 32-bit signed field.
std::int32_t clampToInt32(std::int64_t value);

void appendInteger(std::string& out, std::int64_t value);
// Fixed notation with six decimals, always with a "." ("45123.500000").
void appendFixed6(std::string& out, double value);

} // namespace vorrabine
