// Feeds arbitrary bytes to the readers of the update server's answer and of the version
// texts: nothing may crash, and what they give back must be safe to show and store.
#include "output/version_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string line = vorrabine::ReleaseFirstLine(input);
    if (line.size() > vorrabine::MaxReleaseLineLength)
        std::abort();
    for (char c : line) {
        if (c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x7F)
            std::abort();
    }

    for (double number : {vorrabine::ReadDecimalNumber(input), vorrabine::ReadDecimalNumber(line),
                          vorrabine::ParseVersionNumber(input)}) {
        if (!std::isfinite(number) || number < 0)
            std::abort();
    }
    static_cast<void>(vorrabine::IsNewerRelease(vorrabine::ReadDecimalNumber(line), 0, vorrabine::OwnVersionNumber()));

    if (auto server = vorrabine::ParseServerAddress(input)) {
        if (server->host.empty() || server->port == 0)
            std::abort();
    }
    return 0;
}
