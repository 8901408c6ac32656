#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// The to path written relative to the file at the from path, for a link inside a saved
// page: "/s/host/a/b/page.html" -> "/s/host/a/c/x.gif" gives "../c/x.gif". The to path
// comes back unchanged when the from path is empty or the two share no folder.
std::string RelativeReference(std::string_view from, std::string_view to);

} // namespace vorrabine
