#pragma once

#include <string>

namespace vorrabine {

// The folder that holds the program's settings files and key file: "Tallmoor" under
// $VORRABINE_CONFIG_HOME when that is set (tests, portable use), else under
// $XDG_CONFIG_HOME, else under ~/.config. Resolved on every call, so a changed
// environment takes effect at once. No trailing "/".
std::string ConfigFolder();

// Creates the folder (and its parents) when missing; a new folder is readable only by the
// user. False when it cannot be created.
[[nodiscard]] bool EnsureConfigFolder(const std::string& folder);

} // namespace vorrabine
