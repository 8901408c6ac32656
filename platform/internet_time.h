#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The HTTP date of a moment, in GMT: "Sun, 06 Nov 1994 08:49:37 GMT". Empty when the
// moment cannot be broken down into a calendar date.
std::string FormatInternetTime(std::time_t time);
std::string FormatInternetTime(std::chrono::system_clock::time_point time);

// Reads an HTTP date in any of its three forms (RFC 1123, RFC 850, asctime); a date
// without a zone is taken as GMT. Nothing when the text is not a date.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text);

} // namespace vorrabine
