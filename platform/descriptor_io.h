#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <sys/types.h>

namespace vorrabine {

// Writes all of bytes to the file descriptor, going on after interrupted and short
// writes; false on an error.
[[nodiscard]] bool WriteFully(int fd, std::string_view bytes);

// Writes all of bytes at the given offset of the file, without moving its position.
[[nodiscard]] bool WriteFullyAt(int fd, std::string_view bytes, std::uint64_t offset);

// Reads until size bytes are in, going on after interrupted and short reads:
// read(out, count, done) reads at most count bytes into out, with done bytes in, and gives
// what a read call gives. False on an error or when a read gives nothing.
template <typename Read>
[[nodiscard]] bool ReadAll(void* buffer, std::size_t size, Read read)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(out + done, size - done, done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads exactly size bytes; false on an error or when the file ends first.
[[nodiscard]] bool ReadFully(int fd, void* buffer, std::size_t size);

// Reads exactly size bytes at the given offset of the file, without moving its position.
[[nodiscard]] bool ReadFullyAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);

} // namespace vorrabine
