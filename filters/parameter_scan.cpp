/*
 * Scans and formats the numbers of parameter texts without depending on the locale. The scan
 * functions take the text by reference and remove only what they read, so a reader can call them
 * in sequence with scanLiteral between fields. leadingInteger and clampToInt32 give the atoi-like
 * reading of a single field. appendInteger and appendFixed6 write the forms that the scanners read
 * back.
 */
#include "filters/parameter_scan.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vorrabine {

namespace {

bool isSpace(char c)
{
    // The same six characters that isspace accepts in the C locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipSpace(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

} // namespace

std::optional<std::int64_t> scanInteger(std::string_view& text)
{
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i]))
        return std::nullopt;
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // The check comes before the multiply, so the product never overflows. Example: magnitude
        // 922337203685477580 and digit 8 exceed (Max - 8) / 10 = 922337203685477579, so the result
        // saturates to Max.
        magnitude = magnitude > (Max - digit) / 10 ? Max : magnitude * 10 + digit;
    }
    text.remove_prefix(i);
    // A saturated negative value becomes -Max, not the type's minimum.
    return negative ? -magnitude : magnitude;
}

std::optional<double> scanDouble(std::string_view& text)
{
    std::size_t i = skipSpace(text);
    // from_chars does not take a leading "+", so it is skipped here; a "-" is left for from_chars
    // to read.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first == last || !(isDigit(*first) || *first == '-' || *first == '.'))
        return std::nullopt;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Out-of-range input sets ec, and isfinite refuses any infinite or NaN result; in both cases
    // text is left untouched.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return value;
}

bool scanLiteral(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

std::int64_t leadingInteger(std::string_view text)
{
    // Scans a copy, so the caller's view is unchanged. Example: "12abc" gives 12, "abc" gives 0.
    return scanInteger(text).value_or(0);
}

std::int32_t clampToInt32(std::int64_t value)
{
    constexpr std::int64_t Low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t High = std::numeric_limits<std::int32_t>::max();
    // Example: 3000000000 gives 2147483647.
    return static_cast<std::int32_t>(value < Low ? Low : (value > High ? High : value));
}

void appendInteger(std::string& out, std::int64_t value)
{
    // 24 bytes hold the 20 characters of the most negative 64-bit value.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendFixed6(std::string& out, double value)
{
    char buffer[400]; // the widest finite double in fixed notation with six decimals fits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // On a conversion error nothing is appended.
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
}

} // namespace vorrabine
