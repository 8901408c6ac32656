#pragma once

#include <cstdint>
#include <string_view>

namespace vorrabine {

// The CRC-32 of the bytes (the polynomial of zip and PNG): "123456789" -> 0xCBF43926.
std::uint32_t Crc32(std::string_view bytes);

} // namespace vorrabine
