/*
 * Case-folding helpers for the filters that map only 'A' to 'Z', so a folded byte sits at the same
 * position as the original byte and lengths never change.
 */
#include "filters/text_case.h"

#include <algorithm>

namespace vorrabine {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowerCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size())
        return false;
    const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                   [](char x, char y) { return asciiLower(x) == asciiLower(y); });
    // std::search returns the start for an empty needle, and that start equals the end only when
    // the haystack is empty too; the empty check covers that one case.
    return found != haystack.end() || needle.empty();
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace vorrabine
