/*
 * Tests the streaming decoder for HTTP content codings. codingOf maps a Content-Encoding value to
 * a Coding, and reset chooses the coding for the next body. decode is then fed pieces, passes
 * decoded bytes to a callback, and returns false once the stream is bad. One decoder is reused
 * across codings and piece sizes to show that reset leaves no state from the body before.
 */
#include "platform/content_decoder.h"
#include "tests/support/compressed_body.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace vorrabine::test {
namespace {

using Coding = ContentDecoder::Coding;

// Repetitive text of 2000 lines, which compresses well and spans many deflate blocks.
std::string page()
{
    std::string out = "<html><body>";
    for (int i = 0; i < 2000; ++i)
        out += "line " + std::to_string(i) + " of a page\n";
    return out + "</body></html>";
}

std::string deflated(const std::string& text, int windowBits)
{
    z_stream z{};
    // In zlib, windowBits 15 gives a zlib header and trailer, while -15 gives raw deflate. Servers
    // send both under the name "deflate".
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst-case output size, so the single Z_FINISH call below ends the
    // stream.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes deflate actually wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The body fed in pieces of step bytes, as the network hands it over.
std::optional<std::string> decodeInSteps(ContentDecoder& decoder, Coding coding, const std::string& coded,
                                         std::size_t step)
{
    // reset must come first, since the decoder is shared across calls.
    decoder.reset(coding);
    std::string out;
    // The last piece may be shorter than step. The first failing piece ends the body with nullopt.
    for (std::size_t at = 0; at < coded.size(); at += step)
        if (!decoder.decode(std::string_view(coded).substr(at, step),
                            [&out](const char* data, std::size_t size) { out.append(data, size); }))
            return std::nullopt;
    return out;
}

TEST(ContentDecoder, NamesTheCodingsItKnows)
{
    // Matching ignores surrounding blanks and case, and takes x-gzip as gzip. Brotli and any
    // stacked list of codings are Unknown.
    const std::pair<const char*, Coding> cases[] = {
        {"", Coding::None},
        {"identity", Coding::None},
        {" GZIP ", Coding::Gzip},
        {"x-gzip", Coding::Gzip},
        {"deflate", Coding::Deflate},
        {"br", Coding::Unknown},
        {"gzip, br", Coding::Unknown},
    };
    for (const auto& [value, coding] : cases)
        EXPECT_EQ(ContentDecoder::codingOf(value), coding) << value;
}

TEST(ContentDecoder, DecodesEveryOfferedCodingWhereverTheBodyIsSplit)
{
    const std::string text = page();
    struct Case {
        const char* name;
        Coding coding;
        std::string coded;
    };
    const Case cases[] = {
        {"gzip", Coding::Gzip, Gzip(text)},
        {"zlib deflate", Coding::Deflate, deflated(text, 15)},
        {"bare deflate", Coding::Deflate, deflated(text, -15)},
        {"identity", Coding::None, text},
    };
    // One decoder for every body: a reset must leave nothing of the one before.
    ContentDecoder decoder;
    for (const Case& c : cases)
        for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, c.coded.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in steps of " + std::to_string(step));
            EXPECT_EQ(decodeInSteps(decoder, c.coding, c.coded, step), text);
        }
}

TEST(ContentDecoder, RefusesDamagedBodiesAndCodingsNotOffered)
{
    std::string damaged = Gzip(page());
    // Flips two bytes in the middle of the compressed data, so the stream no longer decodes as
    // valid.
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    ContentDecoder decoder;
    EXPECT_EQ(decodeInSteps(decoder, Coding::Gzip, damaged, 512), std::nullopt);
    // Plain text lacks the gzip header, so it is refused.
    EXPECT_EQ(decodeInSteps(decoder, Coding::Gzip, page(), 512), std::nullopt) << "plain text sent as gzip";
    // An Unknown coding is refused even when the data itself is well formed.
    EXPECT_EQ(decodeInSteps(decoder, Coding::Unknown, Brotli(page()), 512), std::nullopt);
    // What follows the end of a gzip stream (padding some servers add) is no error.
    EXPECT_EQ(decodeInSteps(decoder, Coding::Gzip, Gzip("abc") + "\n", 512), "abc");
}

} // namespace
} // namespace vorrabine::test
