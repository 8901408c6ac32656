/*
 * Encodes profile-archive data into an owned byte string, with little-endian integers and
 * byte-form strings whose length prefix is as short as the length allows. ok() reports whether a
 * string was too long to encode.
 */
#include "app/archive_writer.h"

#include "app/archive_format.h"

#include <cstdint>

namespace vorrabine {

void ArchiveWriter::writeU8(std::uint8_t value)
{
    m_bytes.push_back(static_cast<char>(value));
}

void ArchiveWriter::writeU16(std::uint16_t value)
{
    writeU8(static_cast<std::uint8_t>(value & 0xFFu));
    writeU8(static_cast<std::uint8_t>(value >> 8));
}

void ArchiveWriter::writeU32(std::uint32_t value)
{
    writeU16(static_cast<std::uint16_t>(value & 0xFFFFu));
    writeU16(static_cast<std::uint16_t>(value >> 16));
}

void ArchiveWriter::writeString(std::string_view text)
{
    const std::size_t length = text.size();
    // The failure is sticky; the too-long string is not written, but later writes still append.
    if (length > UINT32_MAX) {
        m_failed = true;
        return;
    }
    if (length < kArchiveByteLengthMarker) {
        writeU8(static_cast<std::uint8_t>(length));
    } else if (length < kArchiveWideMarker) {
        writeU8(kArchiveByteLengthMarker);
        writeU16(static_cast<std::uint16_t>(length));
    } else {
        writeU8(kArchiveByteLengthMarker);
        writeU16(kArchiveLongLengthMarker);
        writeU32(static_cast<std::uint32_t>(length));
    }
    m_bytes.append(text);
}

} // namespace vorrabine
