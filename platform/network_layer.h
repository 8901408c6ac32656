#pragma once

#include <functional>
#include <memory>

namespace vorrabine {

// What the desktop says about the network. Tests put a double of their own in its place.
class NetworkLayer {
public:
    virtual ~NetworkLayer() = default;
    // Whether the network can be reached; a desktop that cannot tell counts as reachable.
    virtual bool reachable() = 0;
    // Calls onChange with the new state on the layer's own thread whenever reachability
    // changes; an empty function stops the calls.
    virtual void watch(std::function<void(bool reachable)> onChange) = 0;
};

// The desktop's network information (reachability and its change signal). Needs a
// running Qt application for its changes; without a backend nothing ever changes.
std::unique_ptr<NetworkLayer> MakeDesktopNetworkLayer();

} // namespace vorrabine
