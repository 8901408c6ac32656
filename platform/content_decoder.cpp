/*
 * Decodes gzip and deflate bodies through zlib, whatever the size of the pieces they arrive in.
 * reset picks the coding of a new body; decode sets up the zlib stream on the first bytes, runs
 * each piece through inflateSome and hands all output to the sink. For "deflate", the first bytes
 * are kept until output appears, so that a body that fails as zlib-wrapped can be read again as a
 * bare stream. The Stream holder lasts across bodies and is reset rather than set up anew.
 */
#include "platform/content_decoder.h"

#include <zlib.h>

#include <array>
#include <strings.h>

namespace vorrabine {
namespace {

// zlib's window bits: 15 with 16 added reads a gzip wrapper, a negative value none at all.
constexpr int GzipWindowBits = 15 + 16;
constexpr int ZlibWindowBits = 15;
constexpr int RawWindowBits = -15;
constexpr std::size_t OutputBlock = std::size_t{16} * 1024;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A whole, case-insensitive match: "GZIP" names gzip, "gzipx" does not.
bool named(std::string_view value, const char* name)
{
    return value.size() == std::char_traits<char>::length(name) && strncasecmp(value.data(), name, value.size()) == 0;
}

} // namespace

struct ContentDecoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

ContentDecoder::ContentDecoder() = default;
ContentDecoder::~ContentDecoder() = default;

// A list such as "br, gzip" matches no name and comes out Unknown.
ContentDecoder::Coding ContentDecoder::codingOf(std::string_view contentEncoding)
{
    const std::string_view value = trimmed(contentEncoding);
    if (value.empty() || named(value, "identity"))
        return Coding::None;
    if (named(value, "gzip") || named(value, "x-gzip"))
        return Coding::Gzip;
    if (named(value, "deflate"))
        return Coding::Deflate;
    return Coding::Unknown;
}

void ContentDecoder::reset(Coding coding)
{
    m_coding = coding;
    m_started = false;
    m_produced = false;
    m_ended = false;
    m_triedRaw = false;
    m_start.clear();
}

bool ContentDecoder::startStream(int windowBits)
{
    if (!m_stream)
        m_stream = std::make_unique<Stream>();
    z_stream& z = m_stream->z;
    // A stream opened once is only reset for the next body, keeping zlib's state; open records
    // that inflateEnd is owed.
    const int result = m_stream->open ? inflateReset2(&z, windowBits) : inflateInit2(&z, windowBits);
    m_stream->open = m_stream->open || result == Z_OK;
    m_started = result == Z_OK;
    return m_started;
}

bool ContentDecoder::decode(std::string_view bytes, const Sink& out)
{
    switch (m_coding) {
    case Coding::None:
        if (!bytes.empty())
            out(bytes.data(), bytes.size());
        return true;
    case Coding::Unknown:
        // Nothing passes in an unknown coding: empty input succeeds, any bytes fail.
        return bytes.empty();
    case Coding::Gzip:
    case Coding::Deflate:
        break;
    }
    // Bytes after the end of the coded stream are dropped and count as good.
    if (m_ended || bytes.empty())
        return true;
    if (!m_started && !startStream(m_coding == Coding::Gzip ? GzipWindowBits : ZlibWindowBits))
        return false;
    // Bytes are kept only in a deflate body that has not yet yielded output or been read as a bare
    // stream.
    const bool keepStart = m_coding == Coding::Deflate && !m_triedRaw && !m_produced;
    if (inflateSome(bytes, out)) {
        // The kept start grows to at most 65 bytes, one past the limit: after a 40-byte piece it
        // holds 40, after a second 40-byte piece 65, and since 65 is over 64 a later failure is
        // not retried.
        if (keepStart && !m_produced && m_start.size() <= MaxStartBytes)
            m_start.append(bytes.substr(0, MaxStartBytes + 1 - m_start.size()));
        return true;
    }
    // "deflate" is meant with a zlib wrapper, yet some servers send the bare stream: a
    // wrapper that fails before any output is read again without it, from the start.
    if (!keepStart || m_start.size() > MaxStartBytes)
        return false;
    m_triedRaw = true;
    // The kept start plus this piece replays the body from its first byte through the new bare
    // stream.
    const std::string start = m_start + std::string(bytes);
    m_start.clear();
    return startStream(RawWindowBits) && inflateSome(start, out);
}

bool ContentDecoder::inflateSome(std::string_view bytes, const Sink& out)
{
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the decoder fills it before it is read
    std::array<char, OutputBlock> block;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        // What zlib wrote into this block is its size less the room still free.
        const std::size_t produced = block.size() - z.avail_out;
        if (produced > 0) {
            m_produced = true;
            out(block.data(), produced);
        }
        if (result == Z_STREAM_END) {
            m_ended = true;
            return true;
        }
        // A buffer error only says that the input is used up.
        if (result == Z_BUF_ERROR)
            return true;
        // Any other error means the bytes are not in the coding; in a deflate body's start this
        // leads decode to the bare-stream retry.
        if (result != Z_OK)
            return false;
        // A full block may leave more output inside zlib.
        if (z.avail_in == 0 && z.avail_out != 0)
            return true;
    }
}

} // namespace vorrabine
