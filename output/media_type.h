#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// The media type of a Content-Type value without its parameters, trimmed and in lower
// case: "Text/HTML; charset=UTF-8" gives "text/html". Type and subtype are
// case-insensitive, so this is the form in which types are compared and kept.
std::string BareMediaType(std::string_view contentType);

} // namespace vorrabine
