#pragma once

#include <chrono>
#include <cstdint>

namespace vorrabine {

// A millisecond tick that wraps like a 32-bit counter; differences stay right across
// the wrap when taken as unsigned.
inline std::uint32_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace vorrabine
