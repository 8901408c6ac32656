#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorrabine {

// Writes all of bytes to the file descriptor, going on after interrupted and short
// writes; false on an error.
[[nodiscard]] bool WriteFully(int fd, std::string_view bytes);

// Writes all of bytes at the given offset of the file, without moving its position.
[[nodiscard]] bool WriteFullyAt(int fd, std::string_view bytes, std::uint64_t offset);

// Reads exactly size bytes; false on an error or when the file ends first.
[[nodiscard]] bool ReadFully(int fd, void* buffer, std::size_t size);

} // namespace vorrabine
