// Flash movies in random blocks: the rewriter must stay inside its buffers, give the same
// outcome and copy however the blocks were cut, and a copy it calls done must itself be a
// movie that it reads back to the same bytes.
#include "crawl/swf_rewriter.h"
#include "tests/fuzz/fuzz_link_sink.h"

#include <cstdlib>

using namespace vorrabine;

namespace {

// Leaves every URL as it is.
class KeepingSink : public LinkSink {
public:
    std::optional<std::string> foundLink(std::string_view, uint32_t) override { return std::nullopt; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Most inputs get a valid signature so that the tag code is reached.
    std::string movie(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 0x80) == 0)
        movie.replace(0, std::min<std::size_t>(3, movie.size()), "FWS");

    FuzzLinkSink wholeSink;
    std::string wholeOut;
    const SwfOutcome wholeOutcome = rewriteSwf(movie, wholeSink, wholeOut);

    FuzzLinkSink splitSink;
    SwfRewriter split(splitSink);
    SwfOutcome outcome = SwfOutcome::InProgress;
    BlockSizes sizes(seedOf(data, size));
    for (std::size_t at = 0; at < movie.size() && outcome == SwfOutcome::InProgress;) {
        const std::size_t length = sizes.next();
        outcome = split.feed(std::string_view(movie).substr(at, length));
        at += length;
    }
    if (outcome == SwfOutcome::InProgress)
        outcome = split.finish();
    if (outcome != wholeOutcome || splitSink.links != wholeSink.links)
        std::abort();
    if (outcome != SwfOutcome::Done)
        return 0;
    if (split.output() != wholeOut)
        std::abort();

    KeepingSink keeping;
    std::string again;
    if (rewriteSwf(wholeOut, keeping, again) != SwfOutcome::Done || again != wholeOut)
        std::abort();
    return 0;
}
