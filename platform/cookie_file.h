#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

class CookieJar;

// What one line of a cookies.txt file (the Netscape form that browsers' export add-ons
// and curl write) holds.
enum class CookieLineKind {
    Blank,
    Comment,
    Cookie,
    Damaged,
};

// The longest line taken as a cookie; a longer one is damaged.
inline constexpr std::size_t MaxCookieLineLength = 8192;

// Seven fields separated by tabs: domain, whether subdomains match (TRUE/FALSE), path,
// Secure (TRUE/FALSE), expiry in seconds since 1970 (0: a session cookie), name, value:
//   ".example.org\tTRUE\t/\tFALSE\t0\tsid\tabc123"
// A "#HttpOnly_" prefix on the domain marks an HTTP-only cookie; other "#" lines are
// comments. The value may be missing. A line end of CR LF is accepted.
// cookieLine receives the line as the cookie store takes it.
[[nodiscard]] CookieLineKind ReadCookieFileLine(std::string_view line, std::string* cookieLine = nullptr);

struct CookieFileOutcome {
    bool readable = false;            // false: the file could not be opened
    std::size_t added = 0;            // cookies put into the jar
    std::vector<std::size_t> damaged; // line numbers (from 1) that were skipped
};

// Reads a cookies.txt file into jar; damaged lines are skipped, the others still taken.
[[nodiscard]] CookieFileOutcome LoadCookieFile(const std::string& path, CookieJar& jar);

} // namespace vorrabine
