#pragma once

#include <cstddef>
#include <string_view>

namespace vorrabine {

// Writes all of bytes to the file descriptor, going on after interrupted and short
// writes; false on an error.
[[nodiscard]] bool WriteFully(int fd, std::string_view bytes);

// Reads exactly size bytes; false on an error or when the file ends first.
[[nodiscard]] bool ReadFully(int fd, void* buffer, std::size_t size);

} // namespace vorrabine
