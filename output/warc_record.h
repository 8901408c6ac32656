#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// A record's named fields in the order written ("WARC-Type", "response").
using WarcFields = std::vector<std::pair<std::string, std::string>>;

// "WARC/1.1", the fields, Content-Length and the empty line that precede a record's block.
[[nodiscard]] std::string WarcRecordHead(const WarcFields& fields, std::uint64_t blockLength);

// What ends every record after its block.
inline constexpr std::string_view WarcRecordEnd = "\r\n\r\n";

// "<urn:uuid:8c2d6b9e-...>", random (version 4).
[[nodiscard]] std::string NewWarcRecordId();

// "2026-12-17T15:30:00.123456Z": WARC-Date, to the microsecond.
[[nodiscard]] std::string WarcDate(std::chrono::system_clock::time_point time);
// "20261217153000": the same time as the index writes it.
[[nodiscard]] std::string IndexTimestamp(std::chrono::system_clock::time_point time);

} // namespace vorrabine
