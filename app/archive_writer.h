#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorrabine {

// Builds the bytes of a profile archive: little-endian numbers and length-prefixed byte
// strings. Strings are always written in the byte form; the prefix grows with the length:
//   "abc"            -> 03 61 62 63
//   255 bytes        -> FF FF 00 <bytes>
//   65534 bytes      -> FF FF FF FE FF 00 00 <bytes>
class ArchiveWriter {
public:
    void writeU8(std::uint8_t value);
    void writeU16(std::uint16_t value);
    void writeU32(std::uint32_t value);
    void writeString(std::string_view text);

    // False once a string was too long for a 32-bit length; the bytes are then unusable.
    [[nodiscard]] bool ok() const { return !m_failed; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    bool m_failed = false;
};

} // namespace vorrabine
