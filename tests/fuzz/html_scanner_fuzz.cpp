// Pages in random blocks: the scanner must neither crash nor hang, and the copy, the links
// and the title must not depend on where the blocks were cut.
#include "crawl/html_scanner.h"
#include "tests/fuzz/fuzz_link_sink.h"

#include <cstdlib>

using namespace vorrabine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const HtmlScanOptions options{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
    const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);

    FuzzLinkSink wholeSink;
    HtmlScanner whole(wholeSink, options);
    std::string wholeOut;
    if (!whole.scanBlock(page, wholeOut) || !whole.finish(wholeOut))
        std::abort();

    FuzzLinkSink splitSink;
    HtmlScanner split(splitSink, options);
    std::string splitOut;
    BlockSizes sizes(seedOf(data, size));
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t length = sizes.next();
        std::string block;
        if (!split.scanBlock(page.substr(at, length), block))
            std::abort();
        splitOut += block;
        at += length;
    }
    if (!split.finish(splitOut))
        std::abort();
    if (splitOut != wholeOut || splitSink.links != wholeSink.links || split.title() != whole.title())
        std::abort();
    return 0;
}
