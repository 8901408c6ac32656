#include "platform/render_protocol.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The renderer's answers carry what pages put into their documents; its requests come
// from the crawl. Whatever decodes must encode back to a payload that decodes the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    if (auto answer = vorrabine::DecodeRenderAnswer(payload)) {
        auto again = vorrabine::DecodeRenderAnswer(vorrabine::EncodeRenderAnswer(*answer));
        if (!again || again->html != answer->html || again->routes != answer->routes)
            __builtin_trap();
    }
    if (auto request = vorrabine::DecodeRenderRequest(payload)) {
        auto again = vorrabine::DecodeRenderRequest(vorrabine::EncodeRenderRequest(*request));
        if (!again || again->url != request->url || again->body != request->body)
            __builtin_trap();
    }
    return 0;
}
