#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Percent-encodes the bytes that may not stand in a URL as they are: controls, space,
// bytes from 0x7F up and " < > \ ^ ` { | }, plus every byte listed in alsoEncode.
// "%" is left alone, so existing escapes survive. "/a b/é" gives "/a%20b/%C3%A9".
[[nodiscard]] std::string PercentEncodeUnsafe(std::string_view text, std::string_view alsoEncode = {});

// Turns every well-formed %XX escape into its byte, except escapes of control bytes
// (%00-%1F, %7F), which stay escaped so that no line break or NUL is smuggled into a URL,
// and escapes of the characters with a meaning in URLs (":/?#[]@!$&'()*+,;=" and "%"),
// which are data and would otherwise turn into syntax ("a%3Fb" is no query).
// "a%20b%0A%zz%3F" gives "a b%0A%zz%3F".
[[nodiscard]] std::string PercentDecode(std::string_view text);

// Turns every well-formed %XX escape into its byte, whatever byte it is, as a file URL
// is read. "a%20b%2F%0A%zz" gives "a b/\n%zz".
[[nodiscard]] std::string PercentDecodeAll(std::string_view text);

} // namespace vorrabine
