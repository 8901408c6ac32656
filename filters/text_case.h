#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Case rules of the filters. Only ASCII letters change case: bytes of multi-byte UTF-8
// sequences stand as they are, so a lower-case copy never breaks a character.

char asciiLower(char c);
std::string asciiLowerCopy(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// True when needle occurs in haystack, ignoring case; an empty needle occurs everywhere.
// Allocates nothing.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

} // namespace vorrabine
