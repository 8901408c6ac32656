#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The whole content of a regular file, when it holds at most maxBytes bytes. Nothing when
// the file is missing, unreadable, not a regular file (a folder, a pipe, a device) or
// larger than maxBytes: files named by the user are read with a cap, never in full.
[[nodiscard]] std::optional<std::string> ReadFileCapped(const std::string& path, std::size_t maxBytes);

// Replaces (or creates) the file at path with bytes so that a reader sees either the old
// content or the new, never a part: the bytes go to a fresh file in the same folder, which
// is then renamed over path. When path is a symbolic link, the link itself is replaced.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace vorrabine
