#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrabine {

// The header fields a request sends, in the order they were added.
class RequestHeaders {
public:
    // Adds each "Name: value" line of text ("Accept: */*\r\nUser-Agent: x\r\n") unless a
    // header of that name (compared without regard to case) is already there. Lines end in
    // CR LF or a lone LF; empty lines are skipped. False when a line is not a header (it is
    // skipped, the good lines are still added).
    [[nodiscard]] bool addIfNew(std::string_view text);

    // Sets one header, replacing any of the same name. Control bytes in value are dropped.
    void set(std::string_view name, std::string_view value);

    bool contains(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;

    // The headers as "Name: value" lines without line ends.
    std::vector<std::string> lines() const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// The value of the first header called name (any letter case) in raw response headers
// ("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"), trimmed of blanks; folded
// continuation lines are joined with a space.
[[nodiscard]] std::optional<std::string> FindResponseHeader(std::string_view rawHeaders, std::string_view name);

// The status code of a status line: "HTTP/1.1 404 Not Found" gives 404.
[[nodiscard]] std::optional<int> ParseStatusLine(std::string_view line);

// A Content-Length value: digits only, "1234" gives 1234.
[[nodiscard]] std::optional<std::uint64_t> ParseContentLength(std::string_view value);

// A single-range Content-Range value: "bytes 100-199/1000" gives first 100, last 199 and
// total 1000; "bytes 100-199/*" leaves total empty.
struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint64_t> total;
};
[[nodiscard]] std::optional<ContentRange> ParseContentRange(std::string_view value);
// The length given by the Content-Range of a 416 answer: "bytes */1000" gives 1000.
[[nodiscard]] std::optional<std::uint64_t> ParseUnsatisfiedRange(std::string_view value);

} // namespace vorrabine
