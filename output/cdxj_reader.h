#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// A capture that an earlier crawl's index lists: as much of it as a revisit refers to.
struct IndexedCapture {
    std::string url;
    std::string timestamp; // 14 digits, UTC
    std::string digest;    // "sha1:..." (the payload's)
};

// The whole captures (status 200, not revisits) that an index in CDXJ form lists, one per
// line ("com,example)/ 20261217153000 {"url": ...}"). The text is outside input: a line
// that cannot be read is passed over.
std::vector<IndexedCapture> ReadCdxjCaptures(std::string_view text);

// "2026-12-17T15:30:00Z" for the timestamp "20261217153000"; empty when it is not 14 digits.
std::string WarcDateOfTimestamp(std::string_view timestamp);

} // namespace vorrabine
