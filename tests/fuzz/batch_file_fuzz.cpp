// Batch files are outside input: every entry must be a non-empty line that starts with a
// printable character, and there can be no more entries than lines.
#include "app/batch_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = vorrabine::ParseBatchText(text);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (entries.size() > lines) {
        std::abort();
    }
    for (const auto& entry : entries) {
        const auto first = static_cast<unsigned char>(entry.empty() ? 0 : entry.front());
        if (entry.empty() || first <= 0x20 || first == 0x7F || entry.find('\n') != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
