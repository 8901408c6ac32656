#include "crawl/render_need.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Pages come straight from servers; the check reads them before any renderer does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)vorrabine::PageNeedsRendering(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
