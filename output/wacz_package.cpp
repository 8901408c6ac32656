/*
 * Builds a WACZ package as an uncompressed zip. WriteWaczPackage makes entries for the archive
 * files, the index and a generated pages list, and measure gives each one its size, CRC-32 and
 * sha256. It then builds datapackage.json from those results and measures it too. Each entry is
 * written as a local header followed by its bytes into a ".part" file while offsets are tracked,
 * and the central directory and end record follow. The file is renamed into place only when every
 * step succeeded.
 */
#include "output/wacz_package.h"

#include "output/gzip_member.h"
#include "output/json_text.h"
#include "output/log.h"
#include "platform/error_text.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vorrabine {
namespace {

// Buffer size for streaming files through measure and copyInto, so no archive file is read whole.
constexpr std::size_t CopyBlock = std::size_t{64} * 1024;
// A plain zip (no zip64) counts sizes and offsets in 32 bits.
constexpr std::uint64_t MaxZipSize = 0xFFFFFFFFull;
constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
// Version 1.0 is enough to extract, since every entry is stored with no compression and no zip64.
constexpr std::uint16_t StoredVersion = 10; // 1.0: stored entries
// General-purpose flag bit telling readers that the entry names are UTF-8.
constexpr std::uint16_t Utf8Names = 0x0800;

// Zip fields are little-endian: 0x1234 becomes the byte 0x34 followed by 0x12.
void put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::string hexOf(const unsigned char* bytes, unsigned length)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // Each byte gives two lowercase digits, high nibble first, so a 32-byte sha256 becomes 64
        // characters.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // With no slash the whole path is the name, and "a/b/c.warc.gz" gives "c.warc.gz".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One entry: its name in the package and where its bytes come from (a file, or text).
struct Entry {
    std::string name;
    // Path the bytes are read from; when it is empty, the bytes come from text instead.
    std::string file;
    std::string text;
    // measure adds to this, so it must start at zero and each entry must be measured once.
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    // Held as "sha256:" plus hex, the form datapackage.json lists.
    std::string sha256;
    // Where the entry's local header starts in the package; it is set while writing and repeated
    // in the central directory.
    std::uint64_t offset = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Size, CRC-32 and sha256 of the entry's bytes.
bool measure(Entry& entry)
{
    // The digest context is freed by EVP_MD_CTX_free on every return path.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
    unsigned long crc = crc32(0L, Z_NULL, 0);
    // One pass feeds the CRC, the digest and the size together, so a file is read only once here.
    auto take = [&](const char* data, std::size_t size) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        EVP_DigestUpdate(sha.get(), data, size);
        entry.size += size;
    };
    if (entry.file.empty()) {
        take(entry.text.data(), entry.text.size());
    } else {
        File in(std::fopen(entry.file.c_str(), "rb"));
        if (!in)
            return false;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): each read fills it before it is used
        std::array<char, CopyBlock> block;
        // fread returns 0 both at end of file and on error; the ferror check after the loop tells
        // the two apart.
        while (const std::size_t got = std::fread(block.data(), 1, block.size(), in.get()))
            take(block.data(), got);
        if (std::ferror(in.get()))
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(sha.get(), digest, &length);
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.sha256 = "sha256:" + hexOf(digest, length);
    // The sums are still computed for an oversized entry, but a false result makes the caller give
    // up.
    return entry.size <= MaxZipSize;
}

// Method 0 means stored, so the compressed and uncompressed sizes are both entry.size.
std::string localHeader(const Entry& entry, std::uint16_t time, std::uint16_t date)
{
    std::string out;
    put32(out, LocalHeaderSignature);
    put16(out, StoredVersion);
    put16(out, Utf8Names);
    put16(out, 0); // stored
    put16(out, time);
    put16(out, date);
    put32(out, entry.crc);
    put32(out, static_cast<std::uint32_t>(entry.size));
    put32(out, static_cast<std::uint32_t>(entry.size));
    put16(out, static_cast<std::uint16_t>(entry.name.size()));
    // Length of the extra field, which stays empty.
    put16(out, 0);
    return out + entry.name;
}

// Repeats the local header fields and adds that header's offset, so a reader starting from the end
// of the file can find each entry.
std::string centralHeader(const Entry& entry, std::uint16_t time, std::uint16_t date)
{
    std::string out;
    put32(out, CentralHeaderSignature);
    put16(out, StoredVersion);
    // Version made by, then version needed to extract.
    put16(out, StoredVersion);
    put16(out, Utf8Names);
    put16(out, 0);
    put16(out, time);
    put16(out, date);
    put32(out, entry.crc);
    put32(out, static_cast<std::uint32_t>(entry.size));
    put32(out, static_cast<std::uint32_t>(entry.size));
    put16(out, static_cast<std::uint16_t>(entry.name.size()));
    put16(out, 0); // extra
    put16(out, 0); // comment
    put16(out, 0); // disk
    put16(out, 0); // internal attributes
    put32(out, 0); // external attributes
    put32(out, static_cast<std::uint32_t>(entry.offset));
    return out + entry.name;
}

bool copyInto(int fd, const Entry& entry)
{
    // A text entry goes out in one write.
    if (entry.file.empty())
        return WriteAll(fd, entry.text);
    File in(std::fopen(entry.file.c_str(), "rb"));
    if (!in)
        return false;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): each read fills it before it is used
    std::array<char, CopyBlock> block;
    std::uint64_t copied = 0;
    while (const std::size_t got = std::fread(block.data(), 1, block.size(), in.get())) {
        if (!WriteAll(fd, std::string_view(block.data(), got)))
            return false;
        copied += got;
    }
    // A file that changed since it was measured would not match its header.
    return copied == entry.size;
}

std::string pagesText(const WaczContents& contents)
{
    // A header line comes first, then one JSON object per page with ids counted from 1, so two
    // pages become "page-1" and "page-2".
    std::string text = "{\"format\": \"json-pages-1.0\", \"id\": \"pages\", \"title\": \"All Pages\"}\n";
    for (std::size_t i = 0; i < contents.pages.size(); ++i) {
        const WaczPage& page = contents.pages[i];
        text += "{\"id\": \"page-" + std::to_string(i + 1) + "\", \"url\": " + JsonString(page.url)
            + ", \"ts\": " + JsonString(page.timestamp);
        // An empty title is left out instead of being written as "".
        if (!page.title.empty())
            text += ", \"title\": " + JsonString(page.title);
        text += "}\n";
    }
    return text;
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Lists every entry passed in with its last path part, its path inside the zip, its hash and its
// byte count, so the entries must be measured first.
std::string dataPackage(const std::vector<Entry>& entries, const WaczContents& contents)
{
    std::string text = "{\n  \"profile\": \"data-package\",\n  \"wacz_version\": \"1.1.1\",\n";
    text += "  \"title\": " + JsonString(contents.title) + ",\n";
    text += "  \"software\": " + JsonString(contents.software) + ",\n";
    text += "  \"created\": " + JsonString(utcNow()) + ",\n";
    // The first page serves as the main page; with no pages, both fields are left out.
    if (!contents.pages.empty()) {
        text += "  \"mainPageUrl\": " + JsonString(contents.pages.front().url) + ",\n";
        text += "  \"mainPageDate\": " + JsonString(contents.pages.front().timestamp) + ",\n";
    }
    text += "  \"resources\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // A comma goes before every object except the first, which keeps the array valid JSON.
        text += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(baseName(entry.name))
            + ", \"path\": " + JsonString(entry.name) + ", \"hash\": " + JsonString(entry.sha256)
            + ", \"bytes\": " + std::to_string(entry.size) + "}";
    }
    return text + "\n  ]\n}\n";
}

} // namespace

bool WriteWaczPackage(const std::string& path, const WaczContents& contents)
{
    std::vector<Entry> entries;
    for (const std::string& file : contents.archiveFiles)
        entries.push_back(Entry{"archive/" + baseName(file), file, {}, 0, 0, {}, 0});
    entries.push_back(Entry{"indexes/index.cdxj", contents.indexFile, {}, 0, 0, {}, 0});
    entries.push_back(Entry{"pages/pages.jsonl", {}, pagesText(contents), 0, 0, {}, 0});
    // Every entry is measured before anything is written, so an unreadable or oversized file stops
    // the package before the temporary file exists.
    for (Entry& entry : entries)
        if (!measure(entry)) {
            Log("Cannot package the web archive: " + entry.file + " cannot be read or passes 4 GB");
            return false;
        }
    // Built after the other entries are measured, so it lists their hashes but not its own.
    entries.push_back(Entry{"datapackage.json", {}, dataPackage(entries, contents), 0, 0, {}, 0});
    if (!measure(entries.back()))
        return false;

    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // MS-DOS time packing: the hour takes the top 5 bits, the minute the next 6 and the halved
    // second the low 5, so 15:30:47 gives (15<<11)|(30<<5)|23.
    const auto time = static_cast<std::uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
    // tm_year counts from 1900, so subtracting 80 counts from 1980, the zip date origin; tm_mon is
    // shifted to run 1-12.
    const auto date =
        static_cast<std::uint16_t>(((parts.tm_year - 80) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);

    // Writing beside the target and renaming last keeps path from ever holding a half-written
    // package.
    const std::string temporary = path + ".part";
    // O_TRUNC clears any ".part" file left by an earlier failed run.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log("Cannot write the web archive package " + path + ": " + ErrorText(errno));
        return false;
    }
    std::uint64_t offset = 0;
    bool written = true;
    for (Entry& entry : entries) {
        // Offsets are kept here because the central directory, written after all entries, points
        // back at each local header.
        entry.offset = offset;
        const std::string header = localHeader(entry, time, date);
        // After the first failed write, && skips every later write, but the loop still adds up
        // offsets.
        written = written && WriteAll(fd, header) && copyInto(fd, entry);
        offset += header.size() + entry.size;
    }
    std::string directory;
    for (const Entry& entry : entries)
        directory += centralHeader(entry, time, date);
    std::string end;
    // Disk numbers are zero, the entry count appears twice (this disk and total), then the
    // directory's size and its offset, which is where the last entry ended, and a zero comment
    // length.
    put32(end, EndSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(entries.size()));
    put16(end, static_cast<std::uint16_t>(entries.size()));
    put32(end, static_cast<std::uint32_t>(directory.size()));
    put32(end, static_cast<std::uint32_t>(offset));
    put16(end, 0);
    // If the entries plus the directory pass 4 GB, the 32-bit offsets cast above cannot be right,
    // so nothing more is written.
    written = written && offset + directory.size() <= MaxZipSize && WriteAll(fd, directory + end);
    // close runs even after a failed write, so the descriptor is always released, and a failing
    // close also counts as failure.
    written = ::close(fd) == 0 && written;
    // The rename happens only when every write succeeded; otherwise the partial file is removed.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        Log("Cannot write the web archive package " + path);
        return false;
    }
    return true;
}

} // namespace vorrabine
