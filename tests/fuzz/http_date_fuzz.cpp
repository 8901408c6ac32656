#include "platform/internet_time.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Dates from Last-Modified and Expires headers come straight from servers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto parsed = vorrabine::ParseHttpDate(text)) {
        const std::string formatted = vorrabine::FormatInternetTime(*parsed);
        (void)vorrabine::ParseHttpDate(formatted);
    }
    return 0;
}
