#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorrabine {

class LinkSink;

enum class SwfOutcome : uint8_t {
    InProgress,      // more of the movie is needed
    Done,            // the end tag was reached; output() is the whole rewritten movie
    NotUncompressed, // the movie does not begin with "FWS" (a compressed "CWS" one, or no movie)
    Malformed,       // the header or a tag runs past the end of the movie, or there is no end tag
    TooLarge,        // the movie, or its rewritten copy, passes the size cap
    Failed,          // the sink threw or memory ran out; failure() says why
};

// Rewrites the get-URL actions of an uncompressed Flash movie while it arrives block by
// block. Every whole tag that has arrived is written out at once; the frame rectangle and
// button matrices are written again with their smallest bit widths, tag lengths and button
// offsets follow the new sizes, and once the end tag is written the movie's length in the
// header is set to the length of the copy. A tag whose inside cannot be read is copied as
// it came; a movie whose tags cannot be told apart fails.
//   "FWS" 06 <length> <rect 0..11000 x 0..8000> <rate> <count>, DoAction [GetURL "a.html"
//   "_self"], End -> the sink sees "a.html" (embedded) and its answer replaces it
class SwfRewriter {
public:
    // Movies and copies past this size are refused rather than held in memory.
    static constexpr std::size_t MaxMovieSize = std::size_t{256} * 1024 * 1024;
    static constexpr std::size_t MaxOutputSize = std::size_t{2} * MaxMovieSize;

    explicit SwfRewriter(LinkSink& sink);

    // Takes the next bytes of the movie and writes every tag now complete. Bytes after the
    // end tag are ignored. Once an outcome other than InProgress is given, it stays.
    [[nodiscard]] SwfOutcome feed(std::string_view block);
    // The movie has ended: Done when its end tag was reached, otherwise Malformed.
    [[nodiscard]] SwfOutcome finish();

    // The rewritten movie; complete once the outcome is Done.
    const std::string& output() const { return m_output; }
    // How many bytes of the movie have been read into tags so far.
    std::size_t bytesRead() const { return m_consumedBefore + m_position; }
    const std::string& failure() const { return m_failure; }

private:
    [[nodiscard]] SwfOutcome process();
    [[nodiscard]] SwfOutcome processHeader();
    SwfOutcome stop(SwfOutcome outcome, const char* why);

    LinkSink& m_sink;
    std::string m_input;        // bytes not yet consumed, from m_position on
    std::size_t m_position = 0; // first unread byte of m_input
    std::size_t m_consumedBefore = 0;
    bool m_headerDone = false;
    SwfOutcome m_outcome = SwfOutcome::InProgress;
    std::string m_output;
    std::string m_failure;
};

// A whole movie at once.
[[nodiscard]] SwfOutcome rewriteSwf(std::string_view movie, LinkSink& sink, std::string& output);

} // namespace vorrabine
