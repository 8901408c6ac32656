/*
 * Parses server-sent Retry-After text against the current time and traps if a parsed pause comes
 * out negative.
 */
#include "platform/retry_after.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Retry-After values come straight from servers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto pause = vorrabine::ParseRetryAfter(text, std::chrono::system_clock::now()); pause && pause->count() < 0)
        __builtin_trap();
    return 0;
}
