/*
 * Checks the lines of a cookies.txt file field by field and feeds the good ones into a cookie jar.
 * ReadCookieFileLine sorts a line into its kind and rebuilds a cookie line in the form the store
 * takes; LoadCookieFile reads a file line by line, counts the cookies the jar accepted and lists
 * the line numbers of all the others that held a cookie or looked like one.
 */
#include "platform/cookie_file.h"

#include "platform/cookie_jar.h"

#include <array>
#include <fstream>
#include <strings.h>

namespace vorrabine {
namespace {

constexpr std::string_view HttpOnlyPrefix = "#HttpOnly_";
constexpr std::size_t FieldCount = 7;
// Enough for any time as seconds; more digits would overflow the store's number.
constexpr std::size_t MaxExpiryDigits = 18;

bool isControl(char c)
{
    // Characters below space, and DEL.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

bool hasControlOrAny(std::string_view text, std::string_view forbidden)
{
    for (char c : text)
        if (isControl(c) || forbidden.find(c) != std::string_view::npos)
            return true;
    return false;
}

bool isBoolean(std::string_view text)
{
    return (text.size() == 4 && strncasecmp(text.data(), "TRUE", 4) == 0)
        || (text.size() == 5 && strncasecmp(text.data(), "FALSE", 5) == 0);
}

bool isExpiry(std::string_view text)
{
    // Empty, or more than 18 digits, fails; so does any sign or space.
    if (text.empty() || text.size() > MaxExpiryDigits)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isDomain(std::string_view text)
{
    // A domain of dots alone ("." or "..") is refused, as are characters that would end or split a
    // Cookie header.
    return !text.empty() && text.find_first_not_of('.') != std::string_view::npos
        && !hasControlOrAny(text, " ;,/\\\"'=@");
}

} // namespace

CookieLineKind ReadCookieFileLine(std::string_view line, std::string* cookieLine)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return CookieLineKind::Blank;
    std::string_view rest = line;
    // The prefix counts only at the very start: "#HttpOnly_" lines are cookies, any other "#" line
    // a comment.
    const bool httpOnly = rest.substr(0, HttpOnlyPrefix.size()) == HttpOnlyPrefix;
    if (httpOnly)
        rest.remove_prefix(HttpOnlyPrefix.size());
    else if (rest.front() == '#')
        return CookieLineKind::Comment;
    // Measured on the whole line after the CR is gone, prefix included.
    if (line.size() > MaxCookieLineLength)
        return CookieLineKind::Damaged;

    std::array<std::string_view, FieldCount> fields;
    std::size_t count = 0;
    // Splits on single tabs, so two tabs in a row give an empty field, which the checks below
    // refuse wherever a field must not be empty.
    while (count < FieldCount) {
        const std::size_t tab = rest.find('\t');
        fields[count++] = rest.substr(0, tab);
        if (tab == std::string_view::npos) {
            rest = {};
            break;
        }
        rest.remove_prefix(tab + 1);
        // Seven fields are taken and a tab still follows, even a trailing one after the value: the
        // line is damaged.
        if (count == FieldCount)
            return CookieLineKind::Damaged; // an eighth field
    }
    // Six fields means the line ended right after the name, with no value.
    if (count == FieldCount - 1)
        fields[FieldCount - 1] = {}; // no value
    else if (count != FieldCount)
        return CookieLineKind::Damaged;

    const auto& [domain, subdomains, path, secure, expiry, name, value] = fields;
    // The path must start with "/"; the value may be empty but holds no ";".
    const bool good = isDomain(domain) && isBoolean(subdomains) && !path.empty() && path.front() == '/'
        && !hasControlOrAny(path, ";") && isBoolean(secure) && isExpiry(expiry) && !name.empty()
        && !hasControlOrAny(name, " ;=") && !hasControlOrAny(value, ";");
    if (!good)
        return CookieLineKind::Damaged;
    if (cookieLine) {
        // The store splits on runs of tabs, so an empty value is left out, not sent empty.
        std::string out = httpOnly ? std::string(HttpOnlyPrefix) : std::string();
        // The line is rebuilt rather than copied, so the CR never goes on and an empty value
        // leaves no trailing tab: "...\t0\tsid\t" becomes "...\t0\tsid".
        for (std::size_t i = 0; i < FieldCount; ++i) {
            if (i == FieldCount - 1 && value.empty())
                break;
            if (i > 0)
                out += '\t';
            out += fields[i];
        }
        *cookieLine = std::move(out);
    }
    return CookieLineKind::Cookie;
}

CookieFileOutcome LoadCookieFile(const std::string& path, CookieJar& jar)
{
    CookieFileOutcome outcome;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return outcome;
    outcome.readable = true;
    std::string line;
    std::string cookie;
    std::size_t number = 0;
    // getline splits on LF; the line number counts every line, blank and comment lines too.
    while (std::getline(file, line)) {
        ++number;
        switch (ReadCookieFileLine(line, &cookie)) {
        case CookieLineKind::Cookie:
            // A line that passes the checks can still be turned down by the jar, and it is then
            // listed as damaged too.
            if (jar.addFileLine(cookie))
                ++outcome.added;
            else
                outcome.damaged.push_back(number);
            break;
        case CookieLineKind::Damaged:
            outcome.damaged.push_back(number);
            break;
        default:
            break;
        }
    }
    // A read error marks the file unreadable, though cookies taken before it stay in the jar.
    if (file.bad())
        outcome.readable = false;
    return outcome;
}

} // namespace vorrabine
