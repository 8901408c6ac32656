#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The parts of an absolute URL that the crawl relies on.
struct UrlParts {
    std::string scheme;   // "http" or "https", lower case
    std::string host;     // server name as written in the URL
    std::string object;   // path and query (everything after host and port), at least "/"
    std::uint16_t port = 80; // 80 for http and 443 for https when none is given
};

// Succeeds only for http and https URLs.
[[nodiscard]] std::optional<UrlParts> ParseUrl(std::string_view url);

struct CombineOptions {
    bool noEncode = true;          // leave unsafe characters as they stand
    bool decode = false;           // turn %XX escapes back into bytes
    std::size_t bufferSize = 300;  // a result that does not fit (with its terminator) fails
};

// Resolves relative against base; fails when it cannot be combined or does not fit.
[[nodiscard]] std::optional<std::string> CombineUrl(std::string_view base, std::string_view relative,
                                                    const CombineOptions& options = {});

} // namespace vorrabine
