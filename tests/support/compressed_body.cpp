/*
 * Compresses test bodies in a single call each. Gzip uses zlib deflate at best compression inside
 * a gzip wrapper, and Brotli uses the default quality and window in text mode. Both size the
 * output to the library's worst-case bound first, then shrink it to the bytes written and throw on
 * failure.
 */
#include "tests/support/compressed_body.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <stdexcept>

namespace vorrabine::test {
namespace {

// deflateInit2's window bits for a gzip wrapper around the deflate stream.
constexpr int GzipWindowBits = 15 + 16;
// zlib's default memory level.
constexpr int MemoryLevel = 8;

} // namespace

std::string Gzip(std::string_view body)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GzipWindowBits, MemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the largest possible output for this input, so a single Z_FINISH call can
    // finish the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Checked after deflateEnd, so the stream's memory is freed even when deflate fails.
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

std::string Brotli(std::string_view body)
{
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, body.size(),
                               reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("BrotliEncoderCompress");
    // BrotliEncoderCompress writes the compressed length back into size.
    out.resize(size);
    return out;
}

} // namespace vorrabine::test
