#include "crawl/robots_pattern.h"

#include <charconv>
#include <optional>

namespace vorrabine {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The byte of the "%XX" escape that text begins with, if it begins with one.
std::optional<unsigned char> escapedByte(std::string_view text)
{
    if (text.size() < 3 || text[0] != '%')
        return std::nullopt;
    unsigned value = 0;
    const char* digits = text.data() + 1;
    auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
    if (error != std::errc{} || end != digits + 2)
        return std::nullopt;
    return static_cast<unsigned char>(value);
}

bool isPrintable(unsigned char c)
{
    return c > 0x20 && c < 0x7f;
}

// Characters that never stand for themselves in the normal form: "%" begins an escape,
// "*" and "$" are the operators of a rule.
bool isReserved(unsigned char c)
{
    return c == '%' || c == '*' || c == '$';
}

void appendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += HexDigits[c >> 4];
    out += HexDigits[c & 0xf];
}

// Appends the normal form of text; with wildcards set, a "*" stays a wildcard.
void appendNormal(std::string& out, std::string_view text, bool wildcards)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            const std::optional<unsigned char> decoded = escapedByte(text.substr(i));
            if (!decoded) {
                appendEscaped(out, '%'); // a lone "%" is a percent sign
                continue;
            }
            if (isPrintable(*decoded) && !isReserved(*decoded))
                out += static_cast<char>(*decoded);
            else
                appendEscaped(out, *decoded);
            i += 2;
        } else if (c == '*' && wildcards) {
            out += '*';
        } else if (!isPrintable(c) || isReserved(c)) {
            appendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
}

} // namespace

bool IsRobotsNormalForm(std::string_view path)
{
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (!isPrintable(c) || isReserved(c))
            return false;
    }
    return true;
}

void AppendRobotsNormalForm(std::string& out, std::string_view path)
{
    appendNormal(out, path, false);
}

RobotsPattern::RobotsPattern(std::string_view written)
{
    if (!written.empty() && written.back() == '$') {
        m_anchored = true;
        written.remove_suffix(1);
    }
    appendNormal(m_text, written, true);
}

bool RobotsPattern::matches(std::string_view path) const
{
    std::string_view pattern = m_text;
    std::size_t star = pattern.find('*');
    const std::string_view head = pattern.substr(0, star);
    if (path.substr(0, head.size()) != head)
        return false;
    if (star == std::string_view::npos)
        return !m_anchored || path.size() == head.size();
    path.remove_prefix(head.size());
    pattern.remove_prefix(star + 1);
    // Each piece between wildcards is taken at its first place: that leaves the most path
    // for the pieces after it, so no other choice can match where this one fails.
    for (;;) {
        star = pattern.find('*');
        if (star == std::string_view::npos)
            return m_anchored ? path.ends_with(pattern) : path.find(pattern) != std::string_view::npos;
        const std::string_view piece = pattern.substr(0, star);
        const std::size_t at = path.find(piece);
        if (at == std::string_view::npos)
            return false;
        path.remove_prefix(at + piece.size());
        pattern.remove_prefix(star + 1);
    }
}

} // namespace vorrabine
