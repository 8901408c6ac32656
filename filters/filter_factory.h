#pragma once

#include "filters/filter_condition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vorrabine {

// A condition of the given kind code with that kind's defaults; nothing for a code
// outside 0..11.
std::unique_ptr<FilterCondition> createFilterCondition(int code);

// Takes a kind code and its ";" from the front of a tree text: "9;0;1" gives 9 and
// leaves "0;1". The code is the integer at the front of the characters before the first
// ";" (none reads as 0). Without a ";" nothing is taken and there is no code.
std::optional<std::int64_t> takeKindCode(std::string_view& text);

// Reads a kind code and its ";" from the front of a tree text and creates that kind.
// Example: "9;0;1{6;3;1}}" creates "Servers from Root" and leaves "0;1{6;3;1}}". The code
// is the integer at the front of the characters before the first ";" (none reads as 0).
// Without a ";" nothing is created or consumed; with an unknown code nothing is created
// but the code and ";" are consumed.
std::unique_ptr<FilterCondition> createConditionFromTreeText(std::string_view& text);

} // namespace vorrabine
