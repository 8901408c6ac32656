// Batch files are outside input: every entry must be a non-empty line that starts with a
// printable character and is UTF-8 text, there can be no more entries than lines, and a
// NUL byte near the start (a binary file) yields none.
#include "app/batch_file.h"

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <string_view>

namespace {

// The C library's own UTF-8 decoder, as a second opinion on what counts as text.
bool DecodesAsUtf8(std::string_view text)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!utf8)
        return true;
    const locale_t previous = uselocale(utf8);
    std::mbstate_t state{};
    bool ok = true;
    while (!text.empty()) {
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            ok = false;
            break;
        }
        text.remove_prefix(used == 0 ? 1 : used);
    }
    uselocale(previous);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = vorrabine::ParseBatchText(text);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (entries.size() > lines) {
        std::abort();
    }
    if (!entries.empty() && text.substr(0, 4096).find('\0') != std::string_view::npos) {
        std::abort();
    }
    for (const auto& entry : entries) {
        const auto first = static_cast<unsigned char>(entry.empty() ? 0 : entry.front());
        if (entry.empty() || first <= 0x20 || first == 0x7F || entry.find('\n') != std::string::npos
            || !DecodesAsUtf8(entry)) {
            std::abort();
        }
    }
    return 0;
}
