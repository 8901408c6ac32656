#pragma once

#include <string_view>

namespace vorrabine {

// Text files written by editors may start with the UTF-8 byte-order mark, which is no
// part of their first line. Removes it when present; true when it was there.
bool DropByteOrderMark(std::string_view& text);

// True when text is well-formed UTF-8: no stray continuation bytes, no truncated, overlong
// or surrogate sequences, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);

} // namespace vorrabine
