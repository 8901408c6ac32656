// The index of an earlier archive, as a save folder may hold it: no crash, and every
// capture read back has a URL, a timestamp of 14 digits and a date made from it.
#include "output/cdxj_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vorrabine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const IndexedCapture& capture : ReadCdxjCaptures(text)) {
        if (capture.url.empty() || capture.timestamp.size() != 14)
            std::abort();
        if (WarcDateOfTimestamp(capture.timestamp).size() != 20)
            std::abort();
        if (!capture.digest.empty() && capture.digest.find(':') == std::string::npos)
            std::abort();
    }
    return 0;
}
