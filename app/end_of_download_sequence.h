#pragma once

#include <functional>

namespace vorrabine {

class NetworkState;
class PowerControl;
class SoundPlayer;
struct Settings;

// What the end-of-download actions act through; each may be left out.
struct EndOfDownloadServices {
    NetworkState* network = nullptr; // hangs up the modem
    SoundPlayer* sound = nullptr;
    std::function<void()> window; // restores the window or stills the tray icon
    PowerControl* power = nullptr;
    std::function<void()> enableFilterBar;
};

// Runs the actions at the end of a crawl, in this order: hang-up, the sound (when asked
// for), the window, the power action (when asked for, and never after an aborted crawl)
// and the filter bar made usable again.
void RunEndOfDownloadActions(const Settings& settings, const EndOfDownloadServices& services, bool aborted);

} // namespace vorrabine
