// Feeds the response-header readers and the request-header parser with arbitrary text, as
// a hostile server or page could send it.
#include "platform/http_headers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"Content-Type", "Content-Length", "Location", "Content-Range"}) {
        if (const auto value = vorrabine::FindResponseHeader(raw, name)) {
            (void)vorrabine::ParseContentLength(*value);
            (void)vorrabine::ParseUnsatisfiedRange(*value);
            if (const auto range = vorrabine::ParseContentRange(*value)) {
                if (range->last < range->first || (range->total && *range->total <= range->last))
                    std::abort();
            }
        }
    }
    (void)vorrabine::ParseStatusLine(raw);

    vorrabine::RequestHeaders headers;
    (void)headers.addIfNew(raw);
    for (const auto& line : headers.lines()) {
        // No header may carry a line break into the request.
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
    return 0;
}
