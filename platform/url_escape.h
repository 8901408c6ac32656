#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Percent-encodes the bytes that may not stand in a URL as they are: controls, space,
// bytes from 0x7F up and " < > \ ^ ` { | }, plus every byte listed in alsoEncode.
// "%" is left alone, so existing escapes survive. "/a b/é" gives "/a%20b/%C3%A9".
[[nodiscard]] std::string PercentEncodeUnsafe(std::string_view text, std::string_view alsoEncode = {});

// Turns every well-formed %XX escape into its byte, except escapes of control bytes
// (%00-%1F, %7F), which stay escaped so that no line break or NUL is smuggled into a URL.
// "a%20b%0A%zz" gives "a b%0A%zz".
[[nodiscard]] std::string PercentDecode(std::string_view text);

} // namespace vorrabine
