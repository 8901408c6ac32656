/*
 * Reads back archive files written as a run of gzip members, each holding one WARC record.
 * ReadWarcFile inflates the members in turn and parses each record's head fields, taking its block
 * by Content-Length. It stops at the first bad member and keeps what came before. ReadWarcRecordAt
 * does the same for the single member at an offset. The rest are independent checks for tests:
 * SHA-1 in base32 and SHA-256 in hex through OpenSSL, a reader for zips of stored entries, an HTTP
 * head/body split and a zlib inflate.
 */
#include "tests/support/warc_reader.h"

#include "tests/support/temp_dir.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <strings.h>

namespace vorrabine::test {
namespace {

// In zlib, adding 32 to the window bits detects a gzip or zlib header by itself; adding 16 accepts
// gzip only.
constexpr int AutoWrapperWindowBits = 15 + 32;
constexpr int GzipWindowBits = 15 + 16;

// Inflates the gzip member at the start of bytes; the text and the member's length, or
// nullopt when the member is damaged or cut short.
std::optional<std::pair<std::string, std::size_t>> inflateMember(std::string_view bytes)
{
    z_stream z{};
    if (inflateInit2(&z, GzipWindowBits) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string text;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): each inflate fills it before it is read
    std::array<char, 65536> block;
    int result = Z_OK;
    // The loop ends on Z_STREAM_END after exactly one member, so the bytes of the next member stay
    // unread in avail_in.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        result = inflate(&z, Z_NO_FLUSH);
        text.append(block.data(), block.size() - z.avail_out);
        // A member cut short ends with Z_BUF_ERROR and no input left, which then fails the
        // Z_STREAM_END test below.
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    // used counts the compressed bytes of this member alone, which is where the caller looks for
    // the next one.
    const std::size_t used = bytes.size() - z.avail_in;
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return std::make_pair(std::move(text), used);
}

std::optional<WarcRecordRead> parseRecord(const std::string& text)
{
    WarcRecordRead record;
    // The head ends at the first empty line; a member without one holds no record.
    const std::size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return std::nullopt;
    // Each line after the version, up to the head's end, is split at its first colon, and leading
    // spaces are cut from the value, so "WARC-Type: response" gives ("WARC-Type", "response");
    // later colons stay in the value.
    std::size_t at = text.find("\r\n");
    record.version = text.substr(0, at);
    while (at < headEnd) {
        const std::size_t start = at + 2;
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        record.fields.emplace_back(line.substr(0, colon), value);
        at = end;
    }
    // A missing length, or one reaching past the inflated text, means no record. For a head ending
    // at 40 with a length of 5, the block is text[44, 49). The rest, from 49 on, must be exactly
    // CR LF CR LF for endsRight.
    const std::string lengthText = record.field("Content-Length");
    if (lengthText.empty())
        return std::nullopt;
    const std::size_t length = std::stoull(lengthText);
    const std::size_t blockStart = headEnd + 4;
    if (blockStart + length > text.size())
        return std::nullopt;
    record.block = text.substr(blockStart, length);
    record.endsRight = text.substr(blockStart + length) == "\r\n\r\n";
    return record;
}

} // namespace

std::string WarcRecordRead::field(std::string_view name) const
{
    // Names match in any case but only at equal length, so "content-length" finds "Content-Length"
    // while "Content" does not.
    for (const auto& [key, value] : fields)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

bool WarcRecordRead::has(std::string_view name) const
{
    for (const auto& [key, value] : fields)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return true;
    return false;
}

WarcFileRead ReadWarcFile(const std::filesystem::path& path)
{
    WarcFileRead read;
    const std::string bytes = readFile(path);
    std::size_t at = 0;
    // Each round starts where the previous member ended; an empty file gives no records and is not
    // torn.
    while (at < bytes.size()) {
        auto member = inflateMember(std::string_view(bytes).substr(at));
        if (!member) {
            read.torn = true;
            read.problem = "a damaged or cut gzip member at offset " + std::to_string(at);
            break;
        }
        std::optional<WarcRecordRead> record = parseRecord(member->first);
        if (!record) {
            read.torn = true;
            read.problem = "no record in the member at offset " + std::to_string(at);
            break;
        }
        // offset and length are the member's start and its compressed size in the file, not
        // positions in the inflated text.
        record->offset = at;
        record->length = member->second;
        read.records.push_back(std::move(*record));
        at += member->second;
    }
    return read;
}

std::optional<WarcRecordRead> ReadWarcRecordAt(const std::filesystem::path& path, std::uint64_t offset)
{
    const std::string bytes = readFile(path);
    // An offset at or past the end has no member to read.
    if (offset >= bytes.size())
        return std::nullopt;
    auto member = inflateMember(std::string_view(bytes).substr(offset));
    if (!member)
        return std::nullopt;
    std::optional<WarcRecordRead> record = parseRecord(member->first);
    if (record) {
        record->offset = offset;
        record->length = member->second;
    }
    return record;
}

std::string Sha1Base32Of(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string text = "sha1:";
    // 20 bytes are 160 bits: 32 base32 letters exactly, no padding.
    for (unsigned bit = 0; bit < length * 8; bit += 5) {
        // Bits are taken five at a time, most significant first: a digest starting with byte 0xA0
        // gives 10100, which is 20, the letter "U".
        unsigned value = 0;
        for (unsigned i = 0; i < 5; ++i) {
            const unsigned at = bit + i;
            value = (value << 1) | ((digest[at / 8] >> (7 - at % 8)) & 1u);
        }
        text += alphabet[value];
    }
    return text;
}

std::string Sha256HexOf(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text = "sha256:";
    char hex[3];
    // Each byte gives two lowercase digits, and hex holds them plus the terminator; 32 bytes give
    // 64 digits.
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

namespace {

// Reads size bytes as a little-endian number, the last byte going into the high bits: bytes 01 02
// with size 2 give 0x0201.
std::uint32_t little(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

std::optional<std::map<std::string, std::string>> ReadStoredZip(const std::filesystem::path& path)
{
    const std::string bytes = readFile(path);
    constexpr std::size_t EndSize = 22;
    // The end record is looked for only in the last 22 bytes, so a zip that ends with an archive
    // comment reads as damaged; the entry count and the central directory's start come from it.
    if (bytes.size() < EndSize || little(bytes, bytes.size() - EndSize, 4) != 0x06054b50)
        return std::nullopt;
    const std::size_t endAt = bytes.size() - EndSize;
    const std::uint32_t count = little(bytes, endAt + 10, 2);
    std::size_t central = little(bytes, endAt + 16, 4);
    std::map<std::string, std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each central entry needs its 46 fixed bytes before the end record, its signature and
        // compression method 0 (stored); anything else gives nullopt.
        if (central + 46 > endAt || little(bytes, central, 4) != 0x02014b50 || little(bytes, central + 10, 2) != 0)
            return std::nullopt;
        const std::uint32_t crc = little(bytes, central + 16, 4);
        const std::uint32_t size = little(bytes, central + 24, 4);
        const std::uint32_t nameLength = little(bytes, central + 28, 2);
        const std::size_t extra = little(bytes, central + 30, 2) + little(bytes, central + 32, 2);
        const std::size_t local = little(bytes, central + 42, 4);
        const std::string name = bytes.substr(central + 46, nameLength);
        // Steps over the name, the extra field and the comment to the next central entry.
        central += 46 + nameLength + extra;
        // The local header must lie inside the file, carry its own signature and repeat the
        // central name. The data follows the local name and extra lengths, which may differ from
        // the central ones.
        if (local + 30 > bytes.size() || little(bytes, local, 4) != 0x04034b50
            || bytes.substr(local + 30, little(bytes, local + 26, 2)) != name)
            return std::nullopt;
        const std::size_t dataAt = local + 30 + little(bytes, local + 26, 2) + little(bytes, local + 28, 2);
        if (dataAt + size > bytes.size())
            return std::nullopt;
        std::string data = bytes.substr(dataAt, size);
        // The data must match the CRC-32 recorded in the central entry.
        if (crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())) != crc)
            return std::nullopt;
        // emplace keeps the first of two entries with the same name.
        entries.emplace(name, std::move(data));
    }
    return entries;
}

HttpMessageRead SplitHttpMessage(const std::string& block)
{
    // Without an empty line, the whole block is the head and the body is empty.
    const std::size_t end = block.find("\r\n\r\n");
    if (end == std::string::npos)
        return {block, {}};
    return {block.substr(0, end + 4), block.substr(end + 4)};
}

std::optional<std::string> Inflate(std::string_view coded)
{
    z_stream z{};
    if (inflateInit2(&z, AutoWrapperWindowBits) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
    z.avail_in = static_cast<uInt>(coded.size());
    std::string text;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): each inflate fills it before it is read
    std::array<char, 65536> block;
    int result = Z_OK;
    // Same loop as for a member; bytes after the end of the stream are left unread rather than
    // refused.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        result = inflate(&z, Z_NO_FLUSH);
        text.append(block.data(), block.size() - z.avail_out);
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return text;
}

} // namespace vorrabine::test
