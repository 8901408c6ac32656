/*
 * Rewrites an uncompressed Flash movie as its bytes arrive in blocks. feed appends each block, and
 * process first rebuilds the header, then hands every complete tag to writeSwfTag, up to the end
 * tag. Unread bytes wait in m_input from m_position on until a later block completes them. stop
 * fixes the final outcome, and finish decides it when the movie ends early.
 */
#include "crawl/swf_rewriter.h"

#include "crawl/link_sink.h"
#include "crawl/swf_bits.h"
#include "crawl/swf_tags.h"

#include <algorithm>
#include <exception>

namespace vorrabine {
namespace {

constexpr std::string_view Signature = "FWS";
constexpr std::size_t FileHeaderSize = 8; // signature, version, 32-bit length
constexpr std::size_t LengthOffset = 4;
// The first five bits of the frame rectangle give the bit width of each of its four fields.
constexpr std::size_t RectBitsField = 5;
constexpr uint16_t LongTagLength = 0x3F;
// Consumed input is dropped from the front once this much has piled up.
constexpr std::size_t CompactAfter = std::size_t{64} * 1024;

} // namespace

SwfRewriter::SwfRewriter(LinkSink& sink) : m_sink(sink) {}

// Input is dropped for every outcome. Output is kept only on Done, so a failed movie never leaves
// a partial copy behind.
SwfOutcome SwfRewriter::stop(SwfOutcome outcome, const char* why)
{
    m_outcome = outcome;
    m_failure = why;
    m_input.clear();
    m_input.shrink_to_fit();
    if (outcome != SwfOutcome::Done)
        m_output.clear();
    return outcome;
}

SwfOutcome SwfRewriter::feed(std::string_view block)
{
    if (m_outcome != SwfOutcome::InProgress)
        return m_outcome;
    try {
        // The cap counts only unconsumed bytes plus the new block, so the movie's total length is
        // not limited here.
        if (m_input.size() - m_position + block.size() > MaxMovieSize)
            return stop(SwfOutcome::TooLarge, "the movie is too large");
        // Compacts only when consumed bytes make up at least half the buffer, which keeps the cost
        // of erasing bounded. m_consumedBefore keeps bytesRead() counting from the start of the
        // movie.
        if (m_position >= CompactAfter && m_position * 2 >= m_input.size()) {
            m_input.erase(0, m_position);
            m_consumedBefore += m_position;
            m_position = 0;
        }
        m_input.append(block);
        return process();
    } catch (const std::exception& error) {
        return stop(SwfOutcome::Failed, error.what());
    } catch (...) {
        return stop(SwfOutcome::Failed, "unknown exception");
    }
}

SwfOutcome SwfRewriter::finish()
{
    if (m_outcome != SwfOutcome::InProgress)
        return m_outcome;
    // With fewer than three unread bytes and no header, the result is Malformed rather than
    // NotUncompressed.
    if (!m_headerDone && m_input.size() - m_position >= Signature.size()
        && std::string_view(m_input).substr(m_position, Signature.size()) != Signature)
        return stop(SwfOutcome::NotUncompressed, "not an uncompressed Flash movie");
    return stop(SwfOutcome::Malformed, "the movie ends before its end tag");
}

SwfOutcome SwfRewriter::processHeader()
{
    const std::string_view input = std::string_view(m_input).substr(m_position);
    // Only the bytes that have arrived are compared, so a first block of "FW" waits for more.
    const std::size_t known = std::min(input.size(), Signature.size());
    if (input.substr(0, known) != Signature.substr(0, known))
        return stop(SwfOutcome::NotUncompressed, "not an uncompressed Flash movie");
    // The byte after the 8-byte file header holds the rectangle's bit width, so it must be
    // present.
    if (input.size() <= FileHeaderSize)
        return SwfOutcome::InProgress;
    // Example: that byte is 0x78, whose top five bits give 15. rectBytes is (5 + 60 + 7) / 8 = 9,
    // and headerSize is 8 + 9 + 4 = 21.
    const unsigned rectBits = static_cast<unsigned char>(input[FileHeaderSize]) >> (8 - RectBitsField);
    const std::size_t rectBytes = (RectBitsField + std::size_t{4} * rectBits + 7) / 8;
    const std::size_t headerSize = FileHeaderSize + rectBytes + 4; // then frame rate and count
    if (input.size() < headerSize)
        return SwfOutcome::InProgress;

    SwfReader in(input.substr(0, headerSize), FileHeaderSize);
    int32_t rect[4] = {};
    const unsigned bits = in.ub(RectBitsField);
    for (int32_t& value : rect)
        value = in.sb(bits);
    const uint16_t frameRate = in.u16();
    const uint16_t frameCount = in.u16();
    if (!in.ok())
        return stop(SwfOutcome::Malformed, "the movie header is cut short");

    SwfWriter out(m_output);
    out.bytes(input.substr(0, LengthOffset)); // signature and version
    out.u32(0);                               // the copy's length, set at the end tag
    // Width is the largest signedBitWidth of the four values: a rectangle of 0..11000 by 0..8000
    // needs 15 bits.
    unsigned width = 0;
    for (const int32_t value : rect)
        width = std::max(width, signedBitWidth(value));
    out.ub(width, RectBitsField);
    for (const int32_t value : rect)
        out.sb(value, width);
    out.u16(frameRate);
    out.u16(frameCount);

    m_position += headerSize;
    m_headerDone = true;
    return SwfOutcome::InProgress;
}

SwfOutcome SwfRewriter::process()
{
    if (!m_headerDone) {
        const SwfOutcome outcome = processHeader();
        if (!m_headerDone)
            return outcome;
    }
    for (;;) {
        const std::string_view input = std::string_view(m_input).substr(m_position);
        SwfReader in(input);
        // A tag header keeps the code in its upper 10 bits and the length in its lower 6. A length
        // of 0x3F means a 32-bit length follows.
        const uint16_t header = in.u16();
        uint32_t length = header & LongTagLength;
        if (length == LongTagLength)
            length = in.u32();
        // A header that has only partly arrived consumes nothing, so the next feed reads it again
        // from the same m_position.
        if (!in.ok())
            return SwfOutcome::InProgress;
        if (length > MaxMovieSize)
            return stop(SwfOutcome::TooLarge, "a tag of the movie is too large");
        const std::string_view body = in.bytes(length);
        if (!in.ok())
            return SwfOutcome::InProgress;
        // m_position advances only after the whole body is present.
        m_position += in.position();

        const auto code = static_cast<uint16_t>(header >> 6);
        // The end tag is written, and the copy's total size, header included, is patched into the
        // length field. stop then discards any bytes that follow.
        if (code == SwfTagCode::End) {
            SwfWriter out(m_output);
            out.u16(0);
            out.patchU32(LengthOffset, static_cast<uint32_t>(m_output.size()));
            return stop(SwfOutcome::Done, "");
        }
        // writeSwfTag copies a tag unchanged when it cannot read it, so only a tag stream that
        // cannot be split fails the movie.
        writeSwfTag(code, body, m_output, m_sink, MaxOutputSize);
        if (m_output.size() > MaxOutputSize)
            return stop(SwfOutcome::TooLarge, "the rewritten movie is too large");
    }
}

// A single feed, then finish if the movie is still in progress. output is assigned only on Done.
SwfOutcome rewriteSwf(std::string_view movie, LinkSink& sink, std::string& output)
{
    SwfRewriter rewriter(sink);
    SwfOutcome outcome = rewriter.feed(movie);
    if (outcome == SwfOutcome::InProgress)
        outcome = rewriter.finish();
    if (outcome == SwfOutcome::Done)
        output = rewriter.output();
    return outcome;
}

} // namespace vorrabine
