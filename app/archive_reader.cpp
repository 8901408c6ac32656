/*
 * Decodes profile-archive data from a borrowed byte buffer: little-endian integers and
 * length-prefixed strings. Every read goes through take(), which hands out a view of the next
 * bytes only when that many remain and otherwise reports failure without moving the position.
 * Wider integers are built from narrower reads. readString first decodes the length prefix, then
 * takes the byte count it implies, and converts 16-bit text to UTF-8.
 */
#include "app/archive_reader.h"

#include "app/archive_format.h"
#include "output/text_encoding.h"

namespace vorrabine {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// UTF-16LE units to this platform's narrow text (UTF-8). An unpaired surrogate becomes
// the replacement character rather than invalid UTF-8.
std::string utf16LeToUtf8(std::string_view units)
{
    std::string out;
    out.reserve(units.size());
    // Unit i is made from bytes 2i (low) and 2i+1 (high); an odd last byte is never read.
    const auto unitAt = [&units](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(units[2 * i])
                                     | (static_cast<unsigned char>(units[2 * i + 1]) << 8));
    };
    const std::size_t count = units.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = unitAt(i);
        // A high surrogate in the last unit has no partner and falls through to the replacement
        // character.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const char16_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Worked example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacementCharacter);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

std::optional<std::string_view> ArchiveReader::take(std::size_t count)
{
    // The check comes before substr, so a length larger than the buffer fails without allocating
    // or moving the position.
    if (count > remaining()) {
        return std::nullopt;
    }
    const std::string_view part = m_bytes.substr(m_position, count);
    m_position += count;
    return part;
}

std::optional<std::uint8_t> ArchiveReader::readU8()
{
    const auto part = take(1);
    if (!part) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>((*part)[0]);
}

std::optional<std::uint16_t> ArchiveReader::readU16()
{
    const auto low = readU8();
    // The high byte is read only when the low one succeeded; a failure leaves the position after
    // whatever was consumed.
    const auto high = low ? readU8() : std::nullopt;
    if (!high) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*low | (*high << 8));
}

std::optional<std::uint32_t> ArchiveReader::readU32()
{
    const auto low = readU16();
    const auto high = low ? readU16() : std::nullopt;
    if (!high) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*low) | (static_cast<std::uint32_t>(*high) << 16);
}

// The wide marker may appear once, right after the first 0xFF; what follows it is a
// length in the same scheme, counted in 16-bit units. There, 0xFFFE is a plain length.
std::optional<ArchiveReader::StringLength> ArchiveReader::readStringLength()
{
    StringLength length;
    auto first = readU8();
    if (!first) {
        return std::nullopt;
    }
    // Example: 03 gives count 3 and stops. A first byte of FF moves on to the 16-bit word.
    if (*first < kArchiveByteLengthMarker) {
        length.count = *first;
        return length;
    }
    auto word = readU16();
    if (!word) {
        return std::nullopt;
    }
    // With "FF FE FF 02", the word FE FF reads as 0xFFFE, so the text is wide, and the next byte
    // 02 gives 2 units.
    if (*word == kArchiveWideMarker) {
        length.wide = true;
        first = readU8();
        if (!first) {
            return std::nullopt;
        }
        if (*first < kArchiveByteLengthMarker) {
            length.count = *first;
            return length;
        }
        word = readU16();
        if (!word) {
            return std::nullopt;
        }
    }
    // With "FF 05 00", the word is 5. Only 0xFFFF moves on to the 32-bit length.
    if (*word < kArchiveLongLengthMarker) {
        length.count = *word;
        return length;
    }
    const auto dword = readU32();
    if (!dword) {
        return std::nullopt;
    }
    length.count = *dword;
    return length;
}

std::optional<std::string> ArchiveReader::readString()
{
    const auto length = readStringLength();
    if (!length) {
        return std::nullopt;
    }
    // A wide count is in 16-bit units, so the byte count is doubled and always even; the
    // multiplication is done in size_t.
    const std::size_t byteCount = static_cast<std::size_t>(length->count) * (length->wide ? 2 : 1);
    const auto part = take(byteCount);
    if (!part) {
        return std::nullopt;
    }
    if (length->wide) {
        return utf16LeToUtf8(*part);
    }
    return std::string(*part);
}

} // namespace vorrabine
