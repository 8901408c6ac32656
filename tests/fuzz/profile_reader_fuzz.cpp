// Profile files are outside input: any bytes must decode to a profile or to nothing,
// and a profile must encode back to bytes that decode to the same fields.
#include "app/profile_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto profile = vorrabine::DecodeProfile(bytes);
    if (!profile) {
        return 0;
    }
    const auto encoded = vorrabine::EncodeProfile(*profile);
    if (!encoded) {
        std::abort();
    }
    const auto again = vorrabine::DecodeProfile(*encoded);
    if (!again || again->rootUrl != profile->rootUrl || again->filterTreeText != profile->filterTreeText
        || again->settings.flags != profile->settings.flags || again->settings.logFile != profile->settings.logFile
        || again->settings.objectDelay != profile->settings.objectDelay
        || again->settings.cookieFile != profile->settings.cookieFile) {
        std::abort();
    }
    return 0;
}
