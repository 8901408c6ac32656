#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The parts of an absolute URL that the crawl relies on.
struct UrlParts {
    std::string scheme;      // "http" or "https", lower case
    std::string host;        // server name as written in the URL
    std::string object;      // path and query (everything after host and port), at least "/"
    std::uint16_t port = 80; // 80 for http and 443 for https when none is given
};

// Succeeds only for http and https URLs with a server name. The path keeps its characters as
// written (spaces included); "." and ".." segments are resolved; a fragment is not part of
// the object. "http://Example.com:8080/a/../b?x=1#top" gives host "Example.com",
// object "/b?x=1", port 8080.
[[nodiscard]] std::optional<UrlParts> ParseUrl(std::string_view url);

struct CombineOptions {
    bool noEncode = true; // leave unsafe characters as they stand
    bool decode = false;  // turn %XX escapes back into bytes (see PercentDecode)
};

// Resolves relative against base, at any length; fails when it cannot be combined.
// The result keeps the relative text's fragment ("#..."); callers cut it themselves.
// Spaces, tabs and line breaks around the relative text, and tabs and line breaks inside
// it, are dropped as browsers do. A base that is a local absolute path ("/home/a/b.html")
// is taken as a file URL and the result then begins with "file://".
// "http://h/a/b.html" + "../c.html#x" gives "http://h/c.html#x".
[[nodiscard]] std::optional<std::string> CombineUrl(std::string_view base, std::string_view relative,
                                                    const CombineOptions& options = {});

// CombineUrl with every reference resolved by libcurl, plain ones included: the answers
// CombineUrl's quicker way for plain references must agree with.
[[nodiscard]] std::optional<std::string> CombineUrlGenerally(std::string_view base, std::string_view relative,
                                                             const CombineOptions& options = {});

} // namespace vorrabine
