#pragma once

#include "platform/power.h"

#include <functional>
#include <string>

namespace vorrabine {

class NetworkState;
class SoundPlayer;
struct Settings;

// What the end-of-download actions act through; each may be left out.
struct EndOfDownloadServices {
    NetworkState* network = nullptr; // hangs up the modem
    SoundPlayer* sound = nullptr;
    std::function<void()> window; // restores the window or stills the tray icon
    PowerControl* power = nullptr;
    // Asked before the power action, which goes ahead only on true; none: it goes ahead.
    std::function<bool(PowerRequest)> confirmPower;
    std::function<void()> enableFilterBar;
};

// What a power request does, for messages: "shut down", "suspend", "hibernate".
std::string PowerActionText(PowerRequest request);

// Runs the actions at the end of a crawl, in this order: hang-up, the sound (when asked
// for), the window, the power action (when asked for, and never after an aborted crawl;
// logged whether it goes ahead or the user cancels it) and the filter bar made usable
// again.
void RunEndOfDownloadActions(const Settings& settings, const EndOfDownloadServices& services, bool aborted);

} // namespace vorrabine
