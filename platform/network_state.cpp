/*
 * Reachability comes from the network layer and the work-offline mark from the stored Internet
 * settings; the monitor is only the layer's watch callback.
 */
#include "platform/network_state.h"

namespace vorrabine {

NetworkState::NetworkState(std::unique_ptr<NetworkLayer> layer, RegistryStore store)
    : m_layer(std::move(layer)), m_store(std::move(store))
{
}

NetworkState::~NetworkState()
{
    stopMonitor();
}

void NetworkState::setLayer(std::unique_ptr<NetworkLayer> layer)
{
    // Cleared first, so the old layer's callback never carries over; the caller must start the
    // monitor again.
    stopMonitor();
    m_layer = std::move(layer);
}

ConnectedState NetworkState::connectedState()
{
    ConnectedState state;
    // Without a layer the state is disconnected, unlike a layer that cannot tell, which counts as
    // reachable.
    state.connected = m_layer && m_layer->reachable();
    return state;
}

bool NetworkState::isWorkingOffline() const
{
    // A missing value reads as 0, so working online.
    return m_store.readNumber(InternetSettingsSection, GlobalOfflineValue, 0) != 0;
}

bool NetworkState::setWorkingOffline(bool on)
{
    return m_store.writeNumber(InternetSettingsSection, GlobalOfflineValue, on ? 1 : 0);
}

void NetworkState::startMonitor(std::function<void(bool connected)> onChange)
{
    if (m_layer)
        m_layer->watch(std::move(onChange));
}

void NetworkState::stopMonitor()
{
    if (m_layer)
        m_layer->watch({});
}

} // namespace vorrabine
