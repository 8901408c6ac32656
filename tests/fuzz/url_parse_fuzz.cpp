// Feeds ParseUrl and CombineUrl with arbitrary text, and holds CombineUrl to the general
// resolver's answers. The input is split at its first
// newline into a base URL and a relative reference; the first byte picks the options.
#include "platform/url_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto split = input.find('\n');
    const std::string_view base = input.substr(0, split);
    const std::string_view relative = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    if (const auto parts = vorrabine::ParseUrl(base)) {
        if (parts->object.empty() || parts->object.front() != '/' || parts->port == 0
            || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty())
            std::abort();
    }

    vorrabine::CombineOptions options;
    options.noEncode = (selector & 1) != 0;
    options.decode = (selector & 2) != 0;
    const auto combined = vorrabine::CombineUrl(base, relative, options);
    // The quick way for plain references must say what the general resolver says.
    if (combined != vorrabine::CombineUrlGenerally(base, relative, options))
        std::abort();
    if (combined)
        (void)vorrabine::ParseUrl(*combined);
    return 0;
}
