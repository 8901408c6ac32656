#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Asks for a password on the controlling terminal ("Password for USER: "), with the
// typing not shown. Nothing when the process has no terminal.
[[nodiscard]] std::optional<std::string> ReadPasswordFromTerminal(std::string_view userName);

} // namespace vorrabine
