/*
 * Loops raw write and pwrite calls until every byte is out, and sends reads through ReadAll with a
 * lambda that calls read or pread. The positional forms work out each call's offset from the bytes
 * already done, so the descriptor's own file position is never used or moved.
 */
#include "platform/descriptor_io.h"

#include <cerrno>
#include <unistd.h>

namespace vorrabine {
bool WriteFully(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        // An interrupted call wrote nothing, so it is simply retried with the same bytes.
        if (put < 0 && errno == EINTR)
            continue;
        // A zero return counts as failure; otherwise a descriptor that accepts nothing would loop
        // forever.
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool WriteFullyAt(int fd, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
        // The offset moves with the bytes written: after 100 of 300 bytes at offset 1000, the next
        // pwrite starts at 1100.
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool ReadFully(int fd, void* buffer, std::size_t size)
{
    return ReadAll(buffer, size, [fd](char* out, std::size_t count, std::size_t) { return ::read(fd, out, count); });
}

bool ReadFullyAt(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    return ReadAll(buffer, size, [fd, offset](char* out, std::size_t count, std::size_t done) {
        // Each retry reads at offset plus the bytes already in, so short reads continue where they
        // stopped.
        return ::pread(fd, out, count, static_cast<off_t>(offset + done));
    });
}

} // namespace vorrabine
