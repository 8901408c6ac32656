// Style sheets in random blocks: no crash, no hang, and the copy does not depend on where
// the blocks were cut.
#include "crawl/css_scanner.h"
#include "tests/fuzz/fuzz_link_sink.h"

#include <cstdlib>

using namespace vorrabine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The low two bits of the first byte pick the options (0x03 sets both); the remaining bytes
    // are the sheet.
    const CssScanOptions options{(data[0] & 1) != 0, (data[0] & 2) != 0};
    const std::string_view sheet(reinterpret_cast<const char*>(data) + 1, size - 1);

    FuzzLinkSink wholeSink;
    CssScanner whole(wholeSink, options);
    std::string wholeOut;
    if (!whole.scanBlock(sheet, wholeOut) || !whole.finish(wholeOut))
        std::abort();

    FuzzLinkSink splitSink;
    CssScanner split(splitSink, options);
    std::string splitOut;
    // Seeded from up to the first four bytes, so one input is always cut the same way; substr
    // clamps the last block at the sheet's end.
    BlockSizes sizes(seedOf(data, size));
    for (std::size_t at = 0; at < sheet.size();) {
        const std::size_t length = sizes.next();
        if (!split.scanBlock(sheet.substr(at, length), splitOut))
            std::abort();
        at += length;
    }
    if (!split.finish(splitOut))
        std::abort();
    // Both the copy and the count of links found must equal those of the single-block scan.
    if (splitOut != wholeOut || splitSink.links != wholeSink.links)
        std::abort();
    return 0;
}
