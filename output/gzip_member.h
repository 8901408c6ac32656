#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// One gzip member built in two parts, so that a record's head can be written after its
// body is known: the head goes in stored (uncompressed) deflate blocks, the body is
// compressed as it streams in. A stored block ends on a byte boundary, so the two deflate
// streams join into one, and the member reads back as a single gzip stream.
class GzipMember {
public:
    // What the body may hold in memory; past this it goes to an unnamed temporary file.
    static constexpr std::size_t MemoryLimit = std::size_t{64} * 1024;

    GzipMember();
    ~GzipMember();
    GzipMember(const GzipMember&) = delete;
    GzipMember& operator=(const GzipMember&) = delete;

    // Starts a new member, keeping the buffers for it.
    void reset();
    // Whether the body is worth compressing; off stores it (a body that came compressed
    // gains nothing from a second pass). Only before the first body bytes.
    void setCompressed(bool compressed);
    // Compresses the next body bytes; false when the temporary file cannot be written.
    [[nodiscard]] bool addBody(std::string_view bytes);
    // Ends the body; no more bytes can be added.
    [[nodiscard]] bool finishBody();

    // The whole member's size with head as its uncompressed start.
    [[nodiscard]] std::uint64_t memberSize(std::string_view head) const;
    // Writes before (the record ahead of this one), then the member (gzip header, head,
    // body, trailer) to the file descriptor.
    [[nodiscard]] bool writeTo(int fd, std::string_view before, std::string_view head);

    // A complete member of text alone, stored: for records too small to gain from
    // compression (requests, revisits, headers).
    [[nodiscard]] static std::string storedMember(std::string_view text);

private:
    [[nodiscard]] bool startStream();
    [[nodiscard]] bool deflateInto(int flush);
    [[nodiscard]] bool spill();

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_streamUsed = false; // since the last reset
    bool m_compressed = true;
    std::string m_memory;        // compressed bytes not in the temporary file
    std::FILE* m_file = nullptr; // compressed bytes past MemoryLimit, from its start
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_bodySize = 0; // uncompressed
    unsigned long m_bodyCrc = 0;
};

// Writes all of bytes to fd; false on any error.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);
// Writes the parts one after the other (at most eight); false on any error.
[[nodiscard]] bool WriteAll(int fd, std::initializer_list<std::string_view> parts);

} // namespace vorrabine
