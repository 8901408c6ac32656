#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Standard Base64 (RFC 4648 alphabet, "=" padding) of any bytes: Base64Encode("me:pw")
// gives "bWU6cHc=".
std::string Base64Encode(std::string_view bytes);
// The bytes of a Base64 text; nothing unless all of it is well-formed Base64.
[[nodiscard]] std::optional<std::string> Base64Decode(std::string_view text);

} // namespace vorrabine
