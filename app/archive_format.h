#pragma once

#include <cstdint>

namespace vorrabine {

// Markers of the archive's string length prefix. A first byte below 0xFF is the length
// itself; 0xFF announces a 16-bit length, in which 0xFFFE announces 16-bit characters
// and 0xFFFF a 32-bit length.
inline constexpr std::uint8_t kArchiveByteLengthMarker = 0xFF;
inline constexpr std::uint16_t kArchiveWideMarker = 0xFFFE;
inline constexpr std::uint16_t kArchiveLongLengthMarker = 0xFFFF;

} // namespace vorrabine
