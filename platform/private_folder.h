#pragma once

#include <string>

namespace vorrabine {

// A folder of this user that no one else may write into (no symbolic link).
bool IsPrivateFolder(const std::string& folder);

// Where this user's local sockets live: $XDG_RUNTIME_DIR when it is private, else a
// folder named after the user id under the temporary folder. No trailing "/".
std::string PrivateSocketFolder();

// Creates the folder (mode 0700) when missing; true when it exists and is private.
[[nodiscard]] bool EnsurePrivateFolder(const std::string& folder);

} // namespace vorrabine
