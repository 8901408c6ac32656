#pragma once

#include <string>

namespace vorrabine {

// The user's desktop folder (the XDG desktop directory, else $HOME/Desktop), without a
// trailing "/".
std::string DesktopFolder();

} // namespace vorrabine
