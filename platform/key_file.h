#pragma once

#include <cstddef>
#include <string>

namespace vorrabine {

enum class KeyFileRead { Loaded, Missing, WrongSize, Unusable };

// Reads a key of exactly `size` bytes. Only a regular file of this user is taken (no
// symbolic link); wider permissions than the user's own are narrowed to 0600.
KeyFileRead ReadKeyFile(const std::string& path, unsigned char* key, std::size_t size);

// Reads the key, or puts a new random one in place when the file is missing or of the
// wrong size (useless for opening anything). The new key is written to a private
// temporary file first, so a crash never leaves half a key; when another process made
// the file first, its key wins.
[[nodiscard]] bool LoadOrCreateKeyFile(const std::string& path, unsigned char* key, std::size_t size);

} // namespace vorrabine
