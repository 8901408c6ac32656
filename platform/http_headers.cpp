/*
 * Builds and reads HTTP header text. Private helpers in an anonymous namespace compare names
 * case-insensitively for ASCII letters, check token names, trim spaces and tabs, strip control
 * bytes, split lines and parse digit-only numbers. RequestHeaders keeps request fields as an
 * ordered list of name/value pairs, and both ways in (addIfNew and set) trim values and strip
 * their control bytes. The free functions read response header blocks, status lines,
 * Content-Length values and Content-Range values. They work on views into the caller's text and
 * copy out only the values they return.
 */
#include "platform/http_headers.h"

#include <charconv>

namespace vorrabine {
namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view TokenPunctuation = "!#$%&'*+-.^_`|~";
constexpr std::string_view RangeUnit = "bytes";

// Only ASCII A to Z are folded, and every other byte (those above 127 included) compares as it is.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// These are the characters allowed in a field name: letters, digits and the listed punctuation. A
// space or a colon is not among them, so "Bad Name" fails isToken.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || TokenPunctuation.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Example: "  a b\t" has first 2 and last 4, which gives "a b". Text made only of blanks gives an
// empty view.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

// Every byte below 0x20, and 0x7F, is dropped, tab included. A value holding CR LF therefore
// cannot start a second header line, while bytes 0x80 and above are kept.
std::string withoutControls(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            out += c;
    }
    return out;
}

// The line that begins at start, which then moves past the line's end (CR, LF or CR LF);
// nothing at the end of the text. The last line may lack a line end.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& start)
{
    if (start >= text.size())
        return std::nullopt;
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    const std::string_view line = text.substr(start, end - start);
    // CR LF counts as one line end, and a lone CR or a lone LF ends a line by itself. For
    // "a\r\nb", the line is "a", end moves from 1 to 2 and start becomes 3.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
        ++end;
    start = end + 1;
    return line;
}

std::optional<std::uint64_t> parseNumber(std::string_view text)
{
    // Signs, blanks and prefixes are refused before from_chars runs. from_chars still fails,
    // giving nullopt, for values above 2^64-1.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

bool RequestHeaders::addIfNew(std::string_view text)
{
    bool allGood = true;
    std::size_t at = 0;
    while (const std::optional<std::string_view> next = nextLine(text, at)) {
        const std::string_view line = *next;
        // A line without a colon gets an empty name, which isToken rejects. The name is not
        // trimmed, so "Name : v" is also counted as bad.
        if (trim(line).empty())
            continue;
        const auto colon = line.find(':');
        const std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
        if (!isToken(name)) {
            allGood = false;
            continue;
        }
        // The name being a token proves that the colon was found. A name repeated later in the
        // same text is dropped because the earlier line is already in m_fields.
        if (!contains(name))
            m_fields.emplace_back(std::string(name), withoutControls(trim(line.substr(colon + 1))));
    }
    return allGood;
}

void RequestHeaders::set(std::string_view name, std::string_view value)
{
    // The first field of the same name is replaced in place, so it keeps its position in lines().
    // The name itself is not checked as a token.
    for (auto& field : m_fields) {
        if (sameName(field.first, name)) {
            field.second = withoutControls(trim(value));
            return;
        }
    }
    m_fields.emplace_back(std::string(name), withoutControls(trim(value)));
}

bool RequestHeaders::contains(std::string_view name) const
{
    return value(name).has_value();
}

std::optional<std::string> RequestHeaders::value(std::string_view name) const
{
    for (const auto& field : m_fields) {
        if (sameName(field.first, name))
            return field.second;
    }
    return std::nullopt;
}

std::vector<std::string> RequestHeaders::lines() const
{
    std::vector<std::string> out;
    out.reserve(m_fields.size());
    for (const auto& [name, value] : m_fields) {
        // libcurl reads "Name:" with nothing after it as "do not send"; "Name;" sends it empty.
        std::string line = name;
        line.append(value.empty() ? ";" : ": ").append(value);
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<std::string> FindResponseHeader(std::string_view rawHeaders, std::string_view name)
{
    std::size_t at = 0;
    (void)nextLine(rawHeaders, at); // the status line, never a header
    while (const std::optional<std::string_view> line = nextLine(rawHeaders, at)) {
        const auto colon = line->find(':');
        if (colon == std::string_view::npos || !sameName(trim(line->substr(0, colon)), name))
            continue;
        std::string value(trim(line->substr(colon + 1)));
        std::size_t following = at;
        // Following lines that begin with a space or tab are folded into the value. Example: "X:
        // a\r\n  b\r\n" gives "a b". The loop stops at an empty line or at a line starting with
        // anything else.
        for (std::optional<std::string_view> next = nextLine(rawHeaders, following);
             next && !next->empty() && Blanks.find(next->front()) != std::string_view::npos;
             next = nextLine(rawHeaders, following)) {
            const std::string_view more = trim(*next);
            if (!more.empty())
                value += (value.empty() ? "" : " ") + std::string(more);
        }
        return value;
    }
    return std::nullopt;
}

std::optional<int> ParseStatusLine(std::string_view line)
{
    constexpr std::string_view Prefix = "HTTP/";
    constexpr std::size_t CodeDigits = 3;
    // The code is the three characters after the first space, so "HTTP/2 404" also gives 404. Any
    // three digits from 000 to 999 pass.
    if (line.substr(0, Prefix.size()) != Prefix)
        return std::nullopt;
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view code = line.substr(space + 1, CodeDigits);
    if (code.size() != CodeDigits)
        return std::nullopt;
    const auto value = parseNumber(code);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<std::uint64_t> ParseContentLength(std::string_view value)
{
    return parseNumber(trim(value));
}

namespace {

// "bytes 1-2/3" gives "1-2/3"; empty when the unit is not bytes.
std::string_view rangeAfterUnit(std::string_view value)
{
    value = trim(value);
    // The unit must be followed by more text and is compared in any letter case, so a bare "bytes"
    // gives an empty view.
    if (value.size() <= RangeUnit.size() || !sameName(value.substr(0, RangeUnit.size()), RangeUnit))
        return {};
    return trim(value.substr(RangeUnit.size()));
}

} // namespace

std::optional<std::uint64_t> ParseUnsatisfiedRange(std::string_view value)
{
    value = rangeAfterUnit(value);
    if (value.size() < 2 || value.substr(0, 2) != "*/")
        return std::nullopt;
    return parseNumber(trim(value.substr(2)));
}

std::optional<ContentRange> ParseContentRange(std::string_view value)
{
    value = rangeAfterUnit(value);
    // Example: "bytes 100-199/1000" leaves "100-199/1000", with the dash at 3 and the slash at 7.
    // An empty view finds neither and fails.
    const auto dash = value.find('-');
    const auto slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    const auto first = parseNumber(trim(value.substr(0, dash)));
    const auto last = parseNumber(trim(value.substr(dash + 1, slash - dash - 1)));
    if (!first || !last || *last < *first)
        return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    const std::string_view total = trim(value.substr(slash + 1));
    if (total != "*") {
        range.total = parseNumber(total);
        // last is a zero-based index, so the total must exceed it: "0-999/1000" passes, while
        // "0-1000/1000" fails.
        if (!range.total || *range.total <= *last)
            return std::nullopt;
    }
    return range;
}

} // namespace vorrabine
