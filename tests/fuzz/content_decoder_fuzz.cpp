#include "platform/content_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Coded bodies come straight from servers, split wherever the network splits them. The
// first byte picks the coding and where the body is cut in two.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    using Coding = vorrabine::ContentDecoder::Coding;
    constexpr Coding codings[] = {Coding::None, Coding::Gzip, Coding::Deflate, Coding::Unknown};
    const std::uint8_t choice = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = body.empty() ? 0 : (choice >> 2) % body.size();
    vorrabine::ContentDecoder decoder;
    decoder.reset(codings[choice & 3]);
    std::size_t decoded = 0;
    const auto sink = [&decoded](const char*, std::size_t count) { decoded += count; };
    if (decoder.decode(body.substr(0, cut), sink))
        (void)decoder.decode(body.substr(cut), sink);
    if ((choice & 3) == 0 && decoded != body.size())
        __builtin_trap();
    return 0;
}
