/*
 * Tests for the streaming SWF rewriter, using movies packed by hand with the helpers below so that
 * a fault in the rewriter's own writer cannot hide in both input and expectation. Each test builds
 * a movie, runs it through rewriteSwf or an SwfRewriter fed in pieces, and compares the bytes
 * against a second movie built by the same helpers from the expected content. A RecordingLinkSink
 * supplies URL replacements and records each link reported. The checks cover narrowed bit widths,
 * recomputed lengths and offsets, block-size independence, refused or truncated input, and
 * failures raised by the sink.
 */
#include "crawl/swf_rewriter.h"
#include "tests/crawl/recording_link_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vorrabine {
namespace {

using Link = RecordingLinkSink::Link;

// Movie fixtures are packed here by hand, independently of the rewriter's own writer.
std::string u16(uint32_t v)
{
    // Little-endian: u16(0x1234) gives the bytes 0x34, 0x12; bits above the low 16 are dropped.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string u32(uint32_t v)
{
    // Low half first, so the four bytes are little-endian as a whole.
    return u16(v & 0xFFFF) + u16(v >> 16);
}

// Bit fields, most significant bit first, padded with zeros to a whole byte.
std::string bits(std::initializer_list<std::pair<int64_t, int>> fields)
{
    std::string out;
    unsigned current = 0;
    int used = 0;
    for (const auto& [value, count] : fields) {
        for (int i = count - 1; i >= 0; --i) {
            // Casting to uint64_t makes negative values contribute their two's-complement low
            // bits, so -100 in an 8-bit field packs as 10011100.
            current = (current << 1) | ((static_cast<uint64_t>(value) >> i) & 1u);
            if (++used == 8) {
                out += static_cast<char>(current);
                current = 0;
                used = 0;
            }
        }
    }
    // Example: a single field {15, 5} leaves 01111 pending, which is shifted left by 3 and emitted
    // as 0x78.
    if (used > 0)
        out += static_cast<char>(current << (8 - used));
    return out;
}

std::string shortTag(uint16_t code, const std::string& body)
{
    // Short form keeps the length in the low six bits, so callers keep bodies under 63 bytes; a
    // larger size would spill into the code bits.
    return u16((code << 6) | static_cast<uint32_t>(body.size())) + body;
}

std::string longTag(uint16_t code, const std::string& body)
{
    // 0x3F in the low six bits marks the long form, where a 32-bit length follows the header.
    return u16((code << 6) | 0x3F) + u32(static_cast<uint32_t>(body.size())) + body;
}

std::string getUrl(const std::string& url, const std::string& target)
{
    // The length field counts both strings plus their two zero terminators, e.g. "a.html" and
    // "_self" give 6 + 5 + 2 = 13.
    return "\x83" + u16(static_cast<uint32_t>(url.size() + target.size() + 2)) + url + '\0' + target + '\0';
}

const std::string EndAction(1, '\0');
const std::string EndTag = u16(0);

// A movie of 550 x 400 pixels (in twips), its frame rectangle written with the given width.
std::string movie(int rectBits, const std::string& tags)
{
    // 11000 and 8000 twips are the 550 and 400 pixels; the first five bits hold the width every
    // coordinate is written with.
    const std::string rect = bits({{rectBits, 5}, {0, rectBits}, {11000, rectBits}, {0, rectBits}, {8000, rectBits}});
    std::string body = rect + u16(12 << 8) + u16(1) + tags;
    // The 8 covers the four signature-and-version bytes and the 32-bit length itself, so the
    // length field equals the total movie size.
    return "FWS\x06" + u32(static_cast<uint32_t>(8 + body.size())) + body;
}

SwfOutcome rewriteInBlocks(RecordingLinkSink& sink, const std::string& input, std::size_t blockSize,
                           std::string& output)
{
    SwfRewriter rewriter(sink);
    SwfOutcome outcome = SwfOutcome::InProgress;
    // Stops as soon as feed reports anything other than InProgress, so bytes after a Done, refusal
    // or failure are never passed in.
    for (std::size_t at = 0; at < input.size() && outcome == SwfOutcome::InProgress; at += blockSize)
        outcome = rewriter.feed(std::string_view(input).substr(at, blockSize));
    // finish is called only while still in progress, mirroring how a caller ends a stream whose
    // last block did not complete the movie.
    if (outcome == SwfOutcome::InProgress)
        outcome = rewriter.finish();
    output = rewriter.output();
    return outcome;
}

TEST(SwfRewriter, RewritesGetUrlActionsAndFixesEveryLength)
{
    // 70 bytes is too long for the short form, so tag 21 must stay long after rewriting.
    const std::string big(70, 'B');
    const std::string input =
        movie(31,
              shortTag(12, getUrl("a.html", "_self") + "\x06" + "\x81" + u16(2) + u16(1) + EndAction)
                  + longTag(9, "\x10\x20\x30") + longTag(21, big) + EndTag);

    RecordingLinkSink sink;
    sink.replacements = {{"a.html", "pages/a.html"}};
    std::string output;
    ASSERT_EQ(rewriteSwf(input, sink, output), SwfOutcome::Done);

    // 11000 lies between 8192 and 16383, needing 14 magnitude bits plus a sign bit, so the 31-bit
    // rectangle is expected back at 15 bits.
    const std::string rect = bits({{15, 5}, {0, 15}, {11000, 15}, {0, 15}, {8000, 15}});
    const std::string tags =
        longTag(12, getUrl("pages/a.html", "_self") + "\x06" + "\x81" + u16(2) + u16(1) + EndAction)
        + shortTag(9, "\x10\x20\x30") + longTag(21, big) + EndTag;
    const std::string body = rect + u16(12 << 8) + u16(1) + tags;
    const std::string expected = "FWS\x06" + u32(static_cast<uint32_t>(8 + body.size())) + body;
    EXPECT_EQ(output, expected);
    // The link is reported once, under its original text, with the Embedded flag.
    EXPECT_EQ(sink.links, (std::vector<Link>{{"a.html", FoundLinkFlags::Embedded}}));
}

TEST(SwfRewriter, AMovieFedInSmallBlocksComesOutTheSame)
{
    const std::string input = movie(20,
                                    shortTag(1, "") + shortTag(12, getUrl("http://h/x.html", "") + EndAction)
                                        + longTag(2, std::string(300, 'S')) + EndTag + "trailing bytes");
    RecordingLinkSink reference;
    reference.replacements = {{"http://h/x.html", "x.html"}};
    std::string whole;
    ASSERT_EQ(rewriteSwf(input, reference, whole), SwfOutcome::Done);
    // Block sizes 1 to 20 split the header, rectangle, tag headers and action fields at every
    // position, and each run must match the whole-input result and report the same links.
    for (std::size_t blockSize = 1; blockSize <= 20; ++blockSize) {
        RecordingLinkSink sink;
        sink.replacements = reference.replacements;
        std::string output;
        ASSERT_EQ(rewriteInBlocks(sink, input, blockSize, output), SwfOutcome::Done) << blockSize;
        EXPECT_EQ(output, whole) << "block size " << blockSize;
        EXPECT_EQ(sink.links, reference.links);
    }
}

TEST(SwfRewriter, OnlyUncompressedMoviesAreAccepted)
{
    RecordingLinkSink sink;
    std::string output;
    std::string compressed = movie(15, EndTag);
    // Only the signature's first byte is changed, so the rest of the header is well formed and the
    // refusal comes from that byte alone.
    compressed[0] = 'C';
    EXPECT_EQ(rewriteSwf(compressed, sink, output), SwfOutcome::NotUncompressed);
    compressed[0] = 'Z';
    EXPECT_EQ(rewriteSwf(compressed, sink, output), SwfOutcome::NotUncompressed);
    EXPECT_EQ(rewriteSwf("<html><body>not a movie</body></html>", sink, output), SwfOutcome::NotUncompressed);
    // A prefix of a valid signature is too short to judge, which counts as Malformed rather than
    // NotUncompressed; the empty input is Malformed too.
    EXPECT_EQ(rewriteSwf("FW", sink, output), SwfOutcome::Malformed);
    EXPECT_EQ(rewriteSwf("", sink, output), SwfOutcome::Malformed);

    SwfRewriter rewriter(sink);
    // The refusal comes from the first byte, without waiting for the rest of the header, and
    // nothing is written.
    EXPECT_EQ(rewriter.feed("C"), SwfOutcome::NotUncompressed) << "refused at the first wrong byte";
    EXPECT_TRUE(rewriter.output().empty());
}

TEST(SwfRewriter, ATruncatedMovieFailsAtEveryLength)
{
    const std::string input =
        movie(31, shortTag(12, getUrl("a.html", "_self") + EndAction) + longTag(2, std::string(80, 'S')) + EndTag);
    // Every strict prefix, from zero bytes up to one byte short, must be Malformed.
    for (std::size_t length = 0; length < input.size(); ++length) {
        RecordingLinkSink sink;
        std::string output = "untouched";
        EXPECT_EQ(rewriteSwf(std::string_view(input).substr(0, length), sink, output), SwfOutcome::Malformed)
            << "length " << length;
        // On failure rewriteSwf leaves the caller's output string as it was.
        EXPECT_EQ(output, "untouched");
    }
}

TEST(SwfRewriter, AGetUrlWithoutBothStringsBecomesAnEmptyAction)
{
    // The declared six bytes hold only the URL with no terminators and no target, which the
    // rewriter turns into two empty strings.
    const std::string input = movie(15, shortTag(12, "\x83" + u16(6) + "a.html" + EndAction) + EndTag);
    RecordingLinkSink sink;
    std::string output;
    ASSERT_EQ(rewriteSwf(input, sink, output), SwfOutcome::Done);
    // The action comes out with length 2 and two zero bytes, and no link is reported for the
    // unterminated URL.
    EXPECT_NE(output.find(longTag(12, "\x83" + u16(2) + std::string(2, '\0') + EndAction)), std::string::npos);
    EXPECT_TRUE(sink.links.empty());
}

TEST(SwfRewriter, ActionsThatRunPastTheirTagAreCopiedUnchanged)
{
    // The get-URL action claims 200 bytes but its tag holds far fewer.
    const std::string broken = "\x83" + u16(200) + "a.html" + '\0' + "_self" + '\0';
    // Written in long form so the expectation below also shows the untouched tag being re-emitted
    // in short form.
    const std::string input = movie(15, longTag(12, broken) + EndTag);
    RecordingLinkSink sink;
    std::string output;
    ASSERT_EQ(rewriteSwf(input, sink, output), SwfOutcome::Done);
    EXPECT_NE(output.find(shortTag(12, broken) + EndTag), std::string::npos);
    EXPECT_TRUE(sink.links.empty());
}

TEST(SwfRewriter, ButtonsHaveTheirMatricesNarrowedAndActionsRewritten)
{
    // Flags 0x0F, character 1, layer 1, a matrix with a 20-bit translation, then actions.
    const std::string wideMatrix = bits({{0, 1}, {0, 1}, {20, 5}, {100, 20}, {-100, 20}});
    const std::string narrowMatrix = bits({{0, 1}, {0, 1}, {8, 5}, {100, 8}, {-100, 8}});
    const std::string record = "\x0F" + u16(1) + u16(1);
    const std::string input =
        movie(15, shortTag(7, u16(5) + record + wideMatrix + '\0' + getUrl("b.html", "") + EndAction) + EndTag);
    RecordingLinkSink sink;
    sink.replacements = {{"b.html", "local/b.html"}};
    std::string output;
    ASSERT_EQ(rewriteSwf(input, sink, output), SwfOutcome::Done);
    // The narrower matrix shortens the record while the longer URL lengthens the actions; the tag
    // is expected in long form with the new total.
    const std::string expected =
        longTag(7, u16(5) + record + narrowMatrix + '\0' + getUrl("local/b.html", "") + EndAction);
    EXPECT_NE(output.find(expected + EndTag), std::string::npos);
    EXPECT_EQ(sink.links, (std::vector<Link>{{"b.html", FoundLinkFlags::Embedded}}));
}

TEST(SwfRewriter, Button2ConditionOffsetsFollowTheNewLengths)
{
    const std::string matrix = bits({{0, 1}, {0, 1}, {0, 5}});
    // Multiply terms only, 9 bits each.
    const std::string colour = bits({{0, 1}, {1, 1}, {9, 4}, {256, 9}, {256, 9}, {256, 9}, {128, 9}});
    const std::string records = "\x0F" + u16(1) + u16(1) + matrix + colour + '\0';
    // The same lambda builds input and expectation, so the offsets in the expected tag are
    // recomputed from the new URL lengths.
    const auto button2 = [&](const std::string& first, const std::string& second) {
        const std::string condition1 = u16(0x0008) + getUrl(first, "") + EndAction;
        const std::string condition2 = u16(0x0004) + getUrl(second, "_blank") + EndAction;
        // Each condition's offset counts from its own two bytes to the next condition: with x.html
        // condition1 is 14 bytes, giving 16; with folder/x.html it grows by 7 to 21, giving 23.
        // The last condition's offset is 0.
        const std::string conditions =
            u16(static_cast<uint32_t>(2 + condition1.size())) + condition1 + u16(0) + condition2;
        // The 16-bit field after the zero byte is the distance from that field to the first
        // condition, 2 plus the record bytes.
        return u16(9) + '\0' + u16(static_cast<uint32_t>(2 + records.size())) + records + conditions;
    };
    const std::string input = movie(15, shortTag(34, button2("x.html", "y.html")) + EndTag);
    RecordingLinkSink sink;
    sink.replacements = {{"x.html", "folder/x.html"}, {"y.html", "y2.html"}};
    std::string output;
    ASSERT_EQ(rewriteSwf(input, sink, output), SwfOutcome::Done);
    EXPECT_NE(output.find(longTag(34, button2("folder/x.html", "y2.html")) + EndTag), std::string::npos);
    // Links are reported in the order their conditions appear.
    EXPECT_EQ(sink.links,
              (std::vector<Link>{{"x.html", FoundLinkFlags::Embedded}, {"y.html", FoundLinkFlags::Embedded}}));
}

TEST(SwfRewriter, ActionsInsideSpritesAreRewritten)
{
    const auto sprite = [](const std::string& url, bool longAction) {
        const std::string actions = getUrl(url, "") + EndAction;
        // The lambda's flag picks the inner action tag's form, because the rewritten inner tag is
        // expected in long form.
        return u16(2) + u16(1) + shortTag(1, "") + (longAction ? longTag(12, actions) : shortTag(12, actions)) + EndTag;
    };
    const std::string input = movie(15, longTag(39, sprite("s.html", false)) + EndTag);
    RecordingLinkSink sink;
    sink.replacements = {{"s.html", "sprite/s.html"}};
    std::string output;
    ASSERT_EQ(rewriteSwf(input, sink, output), SwfOutcome::Done);
    // The outer tag's length is recomputed from the rewritten inner tags, which the lambda does
    // again for the expectation.
    EXPECT_NE(output.find(longTag(39, sprite("sprite/s.html", true)) + EndTag), std::string::npos);
    EXPECT_EQ(sink.links, (std::vector<Link>{{"s.html", FoundLinkFlags::Embedded}}));
}

TEST(SwfRewriter, RefusesATagLargerThanTheCap)
{
    // Only the tag header is present; the result is TooLarge rather than Malformed, so the
    // declared size is refused before the body is waited for.
    const std::string input = movie(15, u16((2 << 6) | 0x3F) + u32(0x7FFFFFFF));
    RecordingLinkSink sink;
    std::string output;
    EXPECT_EQ(rewriteSwf(input, sink, output), SwfOutcome::TooLarge);
}

TEST(SwfRewriter, AnExceptionFromTheSinkFailsTheMovie)
{
    const std::string input = movie(15, shortTag(12, getUrl("bad.html", "") + EndAction) + EndTag);
    RecordingLinkSink sink;
    // The sink throws when asked about this URL.
    sink.throwOn = "bad.html";
    SwfRewriter rewriter(sink);
    EXPECT_EQ(rewriter.feed(input), SwfOutcome::Failed);
    // The exception is caught inside feed and turned into Failed with a fixed message.
    EXPECT_EQ(rewriter.failure(), "link processing failed");
    // Once failed, the rewriter stays failed and finish reports the same outcome.
    EXPECT_EQ(rewriter.finish(), SwfOutcome::Failed);
}

} // namespace
} // namespace vorrabine
