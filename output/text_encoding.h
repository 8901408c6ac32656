#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorrabine {

// Text files written by editors may start with the UTF-8 byte-order mark, which is no
// part of their first line. Removes it when present; true when it was there.
bool DropByteOrderMark(std::string_view& text);

// True when text is well-formed UTF-8: no stray continuation bytes, no truncated, overlong
// or surrogate sequences, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of text; 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text);

// Appends a code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t code);

// Well-formed sequences as they are, every other byte as U+FFFD.
std::string MendedUtf8(std::string_view text);

} // namespace vorrabine
