#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Why a text cannot be a start address, for the log and a message box.
//   ""       -> "No address to download: type one such as https://example.com/ in the URL box."
//   "htp:/x" -> "\"htp:/x\" is not a URL: only http and https addresses can be downloaded, not htp."
//   "http:/" -> "\"http:/\" is not a URL: it names no server (a URL looks like https://example.com/)."
[[nodiscard]] std::string UrlProblemText(std::string_view text);

} // namespace vorrabine
