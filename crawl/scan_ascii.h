#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte classes and case folding used by the page scanners. Pages are read as raw bytes in
// whatever character set they use, so only ASCII letters fold and only ASCII letters,
// digits and punctuation count as visible; bytes above 0x7F are left as they are.
namespace vorrabine::scan_ascii {

constexpr char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters, digits and punctuation; not space, not control bytes, not bytes above 0x7F.
constexpr bool isVisible(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F;
}

// Visible bytes and the space. Bytes above 0x7F are kept too: they are parts of letters in
// the page's own character set, and dropping them would maim every non-English title.
constexpr bool isPrintable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u != 0x7F);
}

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A byte of a CSS name (an identifier, a function's name): letters, digits, "-", "_", the
// "\" of an escape and every byte above 0x7F.
constexpr bool isCssNameByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
        || u == '\\' || u >= 0x80;
}

// The text without the spaces (isSpace) at either end.
constexpr std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The blanks that separate attributes and srcset candidates in HTML (no vertical tab).
constexpr bool isHtmlSpace(char c)
{
    return c != '\v' && isSpace(c);
}

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

constexpr bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Replaces the contents of out with a lower-case copy of text; out keeps its capacity.
inline void assignLower(std::string& out, std::string_view text)
{
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = lower(text[i]);
}

} // namespace vorrabine::scan_ascii
