#pragma once

#include <string_view>

namespace vorrabine {

// The program's user-visible texts by number. An unknown number gives an empty text.
std::string_view LoadString(int id);

} // namespace vorrabine
