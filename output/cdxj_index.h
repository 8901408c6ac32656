#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// One capture as the index lists it.
struct CdxjEntry {
    std::string url;
    std::string timestamp; // "20261217153000"
    std::string mime;      // "text/html"; "warc/revisit" for a revisit
    int status = 0;
    std::string digest;       // "sha1:..."
    std::uint64_t length = 0; // of the record's gzip member
    std::uint64_t offset = 0; // of that member in its file
    std::string filename;     // the file's name, without its folder
};

// The sort key archive tools look captures up by (SURT): host labels reversed, letters
// lower case, "www." and the scheme's default port dropped, query arguments sorted; an IP
// address is not reversed.
// Example: "http://www.Example.com:8080/A/b?z=1&a=2#top" gives "com,example:8080)/a/b?a=2&z=1".
[[nodiscard]] std::string SurtKey(std::string_view url);

// "com,example)/ 20261217153000 {"url": ...}" for one entry.
[[nodiscard]] std::string CdxjLine(const CdxjEntry& entry);

// Writes the entries sorted by key and time to path (through a temporary file beside it);
// false when it cannot be written.
[[nodiscard]] bool WriteCdxjIndex(const std::string& path, const std::vector<CdxjEntry>& entries);

} // namespace vorrabine
