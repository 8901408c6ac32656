#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Text made safe inside an HTML element or a quoted attribute: & < > and " as references.
std::string HtmlEscaped(std::string_view text);

} // namespace vorrabine
