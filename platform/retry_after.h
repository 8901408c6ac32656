#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vorrabine {

// The longest pause a server's Retry-After makes a link wait; longer asks are cut to it.
inline constexpr std::chrono::seconds MaxRetryAfter{120};

// The pause a Retry-After header asks for, as of now: "2" gives 2 s, an HTTP date
// ("Wed, 21 Oct 2026 07:28:00 GMT") the time left until then (zero when it has passed).
// Nothing for a value that is neither.
[[nodiscard]] std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                                  std::chrono::system_clock::time_point now);

} // namespace vorrabine
