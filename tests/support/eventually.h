#pragma once

#include <chrono>
#include <thread>

namespace vorrabine::test {

// Polls until the condition holds or ten seconds have passed; false when it never held.
template <typename Condition>
bool eventually(Condition condition)
{
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace vorrabine::test
