// Feeds what a later crawl reads back from a saved copy: the sniff that tells a page from
// other bytes, and the references written into pages. A local name written as a
// reference must read back as the same name.
#include "crawl/page_link_sink.h"
#include "crawl/page_sniff.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)vorrabine::LooksLikePage(input);
    (void)vorrabine::DecodeLocalReference(input);
    const std::string reference = vorrabine::EscapeReference(input);
    if (reference.find_first_of(" \"'#?") != std::string::npos)
        std::abort();
    if (input.find('&') == std::string_view::npos && vorrabine::DecodeLocalReference(reference) != input)
        std::abort();
    return 0;
}
