#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vorrabine {

// What bounds a transfer besides the connect and stall time-outs.
struct TransferLimits {
    // A transfer that moves fewer than lowSpeedLimit bytes a second for lowSpeedTime fails
    // with InternetError::ConnectionAborted; 0 sets no floor.
    std::uint32_t lowSpeedLimit = 0;
    std::chrono::seconds lowSpeedTime{0};
    // Asked while a transfer waits for the network: true ends it at once with
    // InternetError::OperationCancelled. None: a transfer runs until it ends.
    std::function<bool()> mustEnd;
};

} // namespace vorrabine
