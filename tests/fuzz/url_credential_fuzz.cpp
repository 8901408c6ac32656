#include "platform/site_credential.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// URLs with user names and passwords come from pages, redirects and the command line;
// their passwords must never survive masking or removal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string without = vorrabine::WithoutUrlCredential(text);
    if (without.size() > text.size())
        __builtin_trap();
    const std::string masked = vorrabine::MaskUrlPasswords(text);
    if (vorrabine::MaskUrlPasswords(masked) != masked)
        __builtin_trap();
    if (const auto credential = vorrabine::UrlCredential(text); credential && credential->empty())
        __builtin_trap();
    (void)vorrabine::DecodeCredential(text);
    return 0;
}
