#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Text as a JSON string, quotes included. Bytes that are not well-formed UTF-8 become
// U+FFFD: a JSON reader refuses them, and one bad URL must not spoil a whole file.
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

} // namespace vorrabine
