#pragma once

#include "platform/network_layer.h"
#include "platform/registry_store.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vorrabine {

// The connected state as the crawl and the options dialog ask for it.
struct ConnectedState {
    static constexpr std::uint32_t ModemConnection = 0x01;
    static constexpr std::uint32_t ModemBusy = 0x08;

    bool connected = false;
    std::uint32_t flags = 0; // never a modem bit here: this desktop dials nothing
};

// Where the work-offline mark is kept: the per-user Internet settings, so that it
// outlives the program as the desktop's own mark would.
inline constexpr std::string_view InternetSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr std::string_view InternetSettingsSection = "Internet Settings";
inline constexpr std::string_view GlobalOfflineValue = "GlobalUserOffline";

// The connected state, the work-offline mark and the connection monitor. There is no modem
// on this desktop: nothing is ever dialled or hung up.
class NetworkState {
public:
    explicit NetworkState(std::unique_ptr<NetworkLayer> layer = MakeDesktopNetworkLayer(),
                          RegistryStore store = RegistryStore(Hive::CurrentUser, InternetSettingsKey));
    ~NetworkState();
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;

    // Puts another layer in place (the monitor stops; start it again).
    void setLayer(std::unique_ptr<NetworkLayer> layer);

    ConnectedState connectedState();

    bool isWorkingOffline() const;
    [[nodiscard]] bool setWorkingOffline(bool on);

    // Whether a crawl may start: a machine without a modem is as connected as it gets.
    bool connectIfNeeded() const { return true; }
    // No modem was dialled, so there is nothing to hang up.
    void hangUpModem() const {}

    // The connection monitor: onChange receives every change of the connected state on the
    // layer's thread until stopMonitor (or the end of this object).
    void startMonitor(std::function<void(bool connected)> onChange);
    void stopMonitor();

private:
    std::unique_ptr<NetworkLayer> m_layer;
    RegistryStore m_store;
};

} // namespace vorrabine
