/*
 * Builds gzip members whose deflate data is a run of stored blocks for a head, followed by a body
 * that zlib either compresses or keeps in stored blocks. Body bytes pass through addBody and
 * finishBody into a memory buffer, which spills to a temporary file past MemoryLimit, while their
 * CRC and length are kept for the trailer. writeTo then writes the gzip header, the head, the
 * spilled and the buffered body, and the trailer. reset comes between members, followed by
 * setCompressed when a stored body is wanted.
 */
#include "output/gzip_member.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <sys/uio.h>
#include <unistd.h>

namespace vorrabine {
namespace {

// The fastest level: the archive must not slow a crawl down by much.
constexpr int CompressionLevel = Z_BEST_SPEED;
// A negative window size gives raw deflate with a 2^15-byte window and no zlib wrapper, since the
// gzip header and trailer are written here.
constexpr int RawDeflateWindowBits = -15;
constexpr int DefaultMemoryLevel = 8;
constexpr std::size_t OutputBlock = std::size_t{16} * 1024;
// The largest length that the 16-bit LEN field of a stored block can hold.
constexpr std::size_t MaxStoredBlock = 65535;
// ID1 ID2, deflate, no flags, no time, no extra flags, unknown system.
constexpr char GzipHeader[] = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\xff'};
constexpr std::size_t GzipHeaderSize = sizeof GzipHeader;
constexpr std::size_t GzipTrailerSize = 8;
// One header byte, plus the 16-bit length and its complement.
constexpr std::size_t StoredBlockOverhead = 5;
constexpr std::size_t MaxWriteParts = 8;

void putLittleEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// text as stored blocks; the last one is final when final is set.
void appendStored(std::string& out, std::string_view text, bool final)
{
    // The loop runs once for empty text, so empty text still yields one zero-length block.
    do {
        const std::size_t length = std::min(text.size(), MaxStoredBlock);
        const bool last = length == text.size();
        // Byte 1 sets BFINAL with block type 00 (stored); the rest of the byte is the padding a
        // stored block has before its length, which holds because each block here starts on a byte
        // boundary.
        out += static_cast<char>(final && last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    } while (!text.empty());
}

std::size_t storedSize(std::string_view text)
{
    // Matches appendStored: 70000 bytes take two blocks (65535 and 4465), so 70010 bytes; empty
    // text takes one block of 5 bytes.
    const std::size_t blocks = text.empty() ? 1 : (text.size() + MaxStoredBlock - 1) / MaxStoredBlock;
    return text.size() + blocks * StoredBlockOverhead;
}

unsigned long crcOf(std::string_view text)
{
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
}

} // namespace

struct GzipMember::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            deflateEnd(&z);
    }
};

bool WriteAll(int fd, std::string_view bytes)
{
    return WriteAll(fd, {bytes});
}

bool WriteAll(int fd, std::initializer_list<std::string_view> parts)
{
    // One system call for a whole record in the common case, never a copy to join them.
    std::array<iovec, MaxWriteParts> vectors{};
    std::size_t count = 0;
    for (std::string_view part : parts)
        if (!part.empty() && count < vectors.size())
            vectors[count++] = iovec{const_cast<char*>(part.data()), part.size()};
    iovec* next = vectors.data();
    // Example: with parts of 10 and 20 bytes and 15 written, the first part is skipped and 15
    // bytes of the second remain, from its sixth byte on.
    while (count > 0) {
        const ssize_t written = ::writev(fd, next, static_cast<int>(count));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin.
        if (written <= 0)
            return false;
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

GzipMember::GzipMember() : m_stream(std::make_unique<Stream>())
{
    reset();
}

GzipMember::~GzipMember()
{
    if (m_file)
        std::fclose(m_file);
}

void GzipMember::reset()
{
    // deflateReset keeps the compressor's memory, and it is needed only when the stream ran since
    // the last reset.
    if (m_streamUsed)
        deflateReset(&m_stream->z);
    m_streamUsed = false;
    // Compression is back on after each reset, so setCompressed is called anew for each stored
    // body.
    m_compressed = true;
    m_memory.clear();
    if (m_file && m_fileBytes > 0) {
        std::rewind(m_file);
        // The temporary file is emptied for reuse; when that fails it is dropped, and the next
        // spill makes a new one.
        if (::ftruncate(fileno(m_file), 0) != 0) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
    m_fileBytes = 0;
    m_bodySize = 0;
    m_bodyCrc = crc32(0L, Z_NULL, 0);
}

void GzipMember::setCompressed(bool compressed)
{
    m_compressed = compressed;
}

bool GzipMember::startStream()
{
    // Made on the first body worth compressing: a connection that only ever fetches
    // compressed bodies never holds the compressor's buffers.
    if (!m_stream->open)
        m_stream->open = deflateInit2(&m_stream->z, CompressionLevel, Z_DEFLATED, RawDeflateWindowBits,
                                      DefaultMemoryLevel, Z_DEFAULT_STRATEGY)
            == Z_OK;
    // A failed init leaves open false, so the next call tries again.
    m_streamUsed = m_stream->open;
    return m_stream->open;
}

bool GzipMember::addBody(std::string_view bytes)
{
    // The CRC and size cover the uncompressed body on both paths; writeTo needs them for the
    // trailer.
    m_bodyCrc = crc32(m_bodyCrc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    m_bodySize += bytes.size();
    if (!m_compressed) {
        // Stored blocks straight away: a pass through the compressor would only copy.
        if (!bytes.empty())
            appendStored(m_memory, bytes, false);
        return m_memory.size() <= MemoryLimit || spill();
    }
    if (!startStream())
        return false;
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    return deflateInto(Z_NO_FLUSH);
}

bool GzipMember::finishBody()
{
    if (!m_compressed) {
        // An empty final stored block, five bytes long, ends the stored body.
        appendStored(m_memory, {}, true);
        return m_memory.size() <= MemoryLimit || spill();
    }
    if (!startStream())
        return false;
    m_stream->z.next_in = nullptr;
    m_stream->z.avail_in = 0;
    return deflateInto(Z_FINISH);
}

bool GzipMember::deflateInto(int flush)
{
    z_stream& z = m_stream->z;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the compressor fills it before it is read
    std::array<char, OutputBlock> block;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        const int result = deflate(&z, flush);
        m_memory.append(block.data(), block.size() - z.avail_out);
        if (result == Z_STREAM_ERROR)
            return false;
        // Z_FINISH is done at Z_STREAM_END. Otherwise the loop ends once all input is taken and
        // the last pass left room in the block, because a full block may mean more output is
        // pending.
        if (flush == Z_FINISH ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    return m_memory.size() <= MemoryLimit || spill();
}

bool GzipMember::spill()
{
    if (!m_file)
        m_file = std::tmpfile();
    if (!m_file || std::fwrite(m_memory.data(), 1, m_memory.size(), m_file) != m_memory.size())
        return false;
    m_fileBytes += m_memory.size();
    m_memory.clear();
    return true;
}

std::uint64_t GzipMember::memberSize(std::string_view head) const
{
    // Counts what writeTo writes after before: 10 header bytes, the head as stored blocks, the
    // body and 8 trailer bytes. A 300-byte head with 1000 buffered body bytes gives 10 + 305 +
    // 1000 + 8 = 1323.
    return GzipHeaderSize + storedSize(head) + m_fileBytes + m_memory.size() + GzipTrailerSize;
}

bool GzipMember::writeTo(int fd, std::string_view before, std::string_view head)
{
    std::string start(GzipHeader, GzipHeaderSize);
    appendStored(start, head, false);
    std::string trailer;
    // crc32_combine extends the head's CRC by the body's CRC and length, giving the CRC of head
    // and body as one uncompressed text, which the trailer must hold.
    const unsigned long crc = crc32_combine(crcOf(head), m_bodyCrc, static_cast<z_off_t>(m_bodySize));
    // The trailer is the CRC-32, then the length modulo 2^32, both little-endian.
    putLittleEndian32(trailer, static_cast<std::uint32_t>(crc));
    putLittleEndian32(trailer, static_cast<std::uint32_t>((head.size() + m_bodySize) & 0xFFFFFFFFu));
    // When nothing was spilled, the whole record goes out in one WriteAll.
    if (m_fileBytes == 0)
        return WriteAll(fd, {before, start, m_memory, trailer});

    // fflush pushes stdio's buffered bytes into the file before pread reads it by offset; pread
    // leaves the stream position as it is.
    if (!WriteAll(fd, {before, start}) || std::fflush(m_file) != 0)
        return false;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the compressor fills it before it is read
    std::array<char, OutputBlock> block;
    for (std::uint64_t at = 0; at < m_fileBytes;) {
        const ssize_t got = ::pread(fileno(m_file), block.data(), block.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !WriteAll(fd, std::string_view(block.data(), static_cast<std::size_t>(got))))
            return false;
        at += static_cast<std::uint64_t>(got);
    }
    return WriteAll(fd, {m_memory, trailer});
}

std::string GzipMember::storedMember(std::string_view text)
{
    std::string member(GzipHeader, GzipHeaderSize);
    appendStored(member, text, true);
    putLittleEndian32(member, static_cast<std::uint32_t>(crcOf(text)));
    putLittleEndian32(member, static_cast<std::uint32_t>(text.size() & 0xFFFFFFFFu));
    return member;
}

} // namespace vorrabine
