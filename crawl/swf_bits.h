#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorrabine {

// Reads the little-endian numbers and bit fields of a Flash movie from one byte range.
// Reading past the end yields zeros and clears ok() for good, so a parser reads a whole
// structure and checks once; it never touches a byte outside the range.
class SwfReader {
public:
    explicit SwfReader(std::string_view data, std::size_t position = 0)
        : m_data(data), m_position(position), m_ok(position <= data.size())
    {
    }

    bool ok() const { return m_ok; }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_ok ? m_data.size() - m_position : 0; }
    std::string_view data() const { return m_data; }

    uint8_t u8()
    {
        align();
        if (!need(1))
            return 0;
        return static_cast<uint8_t>(m_data[m_position++]);
    }
    uint16_t u16()
    {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | (static_cast<uint32_t>(u16()) << 16);
    }
    std::string_view bytes(std::size_t count)
    {
        align();
        if (!need(count))
            return {};
        const std::string_view result = m_data.substr(m_position, count);
        m_position += count;
        return result;
    }
    void seek(std::size_t position)
    {
        m_bitsLeft = 0;
        if (position > m_data.size())
            m_ok = false;
        else
            m_position = position;
    }

    // An unsigned bit field of up to 32 bits, most significant bit first.
    uint32_t ub(unsigned count)
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (m_bitsLeft == 0) {
                if (!need(1))
                    return 0;
                m_bitByte = static_cast<uint8_t>(m_data[m_position++]);
                m_bitsLeft = 8;
            }
            --m_bitsLeft;
            value = (value << 1) | ((m_bitByte >> m_bitsLeft) & 1u);
        }
        return value;
    }
    // A signed (two's complement) bit field of up to 32 bits.
    int32_t sb(unsigned count)
    {
        const uint32_t value = ub(count);
        if (count == 0 || count >= 32)
            return static_cast<int32_t>(value);
        const uint32_t sign = 1u << (count - 1);
        return static_cast<int32_t>((value ^ sign) - sign);
    }
    // Bit fields end at a byte boundary.
    void align() { m_bitsLeft = 0; }

private:
    bool need(std::size_t count)
    {
        if (!m_ok || count > m_data.size() - m_position) {
            m_ok = false;
            return false;
        }
        return true;
    }

    std::string_view m_data;
    std::size_t m_position = 0;
    bool m_ok = true;
    uint8_t m_bitByte = 0;
    unsigned m_bitsLeft = 0;
};

// Appends the numbers and bit fields of a Flash movie to a string.
class SwfWriter {
public:
    explicit SwfWriter(std::string& out) : m_out(out) {}

    std::size_t size() const { return m_out.size(); }

    void u8(uint8_t value)
    {
        flushBits();
        m_out += static_cast<char>(value);
    }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value)
    {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    void bytes(std::string_view data)
    {
        flushBits();
        m_out.append(data);
    }
    void patchU16(std::size_t at, uint16_t value)
    {
        m_out[at] = static_cast<char>(value & 0xFF);
        m_out[at + 1] = static_cast<char>(value >> 8);
    }
    void patchU32(std::size_t at, uint32_t value)
    {
        patchU16(at, static_cast<uint16_t>(value));
        patchU16(at + 2, static_cast<uint16_t>(value >> 16));
    }

    void ub(uint32_t value, unsigned count)
    {
        for (unsigned i = count; i-- > 0;) {
            m_bitByte = static_cast<uint8_t>((m_bitByte << 1) | ((value >> i) & 1u));
            if (++m_bitCount == 8) {
                m_out += static_cast<char>(m_bitByte);
                m_bitByte = 0;
                m_bitCount = 0;
            }
        }
    }
    void sb(int32_t value, unsigned count) { ub(static_cast<uint32_t>(value), count); }
    // Pads the last bit-field byte with zeros.
    void flushBits()
    {
        if (m_bitCount == 0)
            return;
        m_out += static_cast<char>(m_bitByte << (8 - m_bitCount));
        m_bitByte = 0;
        m_bitCount = 0;
    }

private:
    std::string& m_out;
    uint8_t m_bitByte = 0;
    unsigned m_bitCount = 0;
};

// The fewest bits of a signed bit field that hold value (0 for 0).
constexpr unsigned signedBitWidth(int32_t value)
{
    uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (value == 0)
        return 0;
    unsigned bits = 1;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

} // namespace vorrabine
