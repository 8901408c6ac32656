// Shortcut files are outside input: the lookup must end on any bytes, and a value found
// never spans a line.
#include "output/internet_shortcut.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto url = vorrabine::FindIniValue(text, "InternetShortcut", "URL");
    if (url && url->find_first_of("\r\n") != std::string::npos) {
        std::abort();
    }
    const auto name = vorrabine::SanitiseFileName(text);
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        std::abort();
    }
    return 0;
}
