#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Reads the numbers and length-prefixed strings of a profile archive from a byte buffer
// that it does not own. Every read fails cleanly (nothing) when the buffer ends early;
// a string length is checked against the bytes that are left before anything is
// allocated, so a forged length can never cause a large allocation.
//   03 61 62 63                   -> "abc"
//   FF 05 00 68 65 6C 6C 6F       -> "hello" (16-bit length)
//   FF FE FF 02 68 00 69 00       -> "hi" (16-bit characters, converted to UTF-8)
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view bytes) : m_bytes(bytes) {}

    [[nodiscard]] std::optional<std::uint8_t> readU8();
    [[nodiscard]] std::optional<std::uint16_t> readU16();
    [[nodiscard]] std::optional<std::uint32_t> readU32();
    [[nodiscard]] std::optional<std::string> readString();

    std::size_t remaining() const { return m_bytes.size() - m_position; }

private:
    struct StringLength {
        std::uint32_t count = 0;
        bool wide = false;
    };
    [[nodiscard]] std::optional<StringLength> readStringLength();
    [[nodiscard]] std::optional<std::string_view> take(std::size_t count);

    std::string_view m_bytes;
    std::size_t m_position = 0;
};

} // namespace vorrabine
