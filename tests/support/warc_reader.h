#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrabine::test {

// A web archive record as read back by the tests, independently of the writer: each
// gzip member inflated on its own, the named fields, the block by its Content-Length.
struct WarcRecordRead {
    std::uint64_t offset = 0; // of its gzip member in the file
    std::uint64_t length = 0; // of that member
    std::string version;      // "WARC/1.1"
    std::vector<std::pair<std::string, std::string>> fields;
    std::string block;
    bool endsRight = false; // the block is followed by CR LF CR LF and nothing else

    // The first field called name, "" when there is none.
    std::string field(std::string_view name) const;
    bool has(std::string_view name) const;
};

struct WarcFileRead {
    std::vector<WarcRecordRead> records;
    // The file ended inside a member, or held something that is no record: what went
    // before it is in records.
    bool torn = false;
    std::string problem;
};

[[nodiscard]] WarcFileRead ReadWarcFile(const std::filesystem::path& path);
// The one record whose member starts at offset.
[[nodiscard]] std::optional<WarcRecordRead> ReadWarcRecordAt(const std::filesystem::path& path, std::uint64_t offset);

// "sha1:" and the base32 SHA-1 of bytes, computed here and not by the program.
[[nodiscard]] std::string Sha1Base32Of(std::string_view bytes);

// An HTTP message split at its empty line.
struct HttpMessageRead {
    std::string head; // with its last CR LF CR LF
    std::string body;
};
[[nodiscard]] HttpMessageRead SplitHttpMessage(const std::string& block);

// "sha256:" and the hex SHA-256 of bytes.
[[nodiscard]] std::string Sha256HexOf(std::string_view bytes);

// The entries of a zip of stored entries by name, each checked against its CRC-32 and the
// central directory; nullopt when the zip is damaged or compresses an entry.
[[nodiscard]] std::optional<std::map<std::string, std::string>> ReadStoredZip(const std::filesystem::path& path);

// A gzip or zlib body inflated; nullopt when it is damaged.
[[nodiscard]] std::optional<std::string> Inflate(std::string_view coded);

} // namespace vorrabine::test
