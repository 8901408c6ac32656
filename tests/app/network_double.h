#pragma once

#include "platform/network_layer.h"

#include <functional>
#include <memory>

namespace vorrabine::test {

// The desktop's network as a test wants it: reachable until told otherwise, with the
// change reported as the desktop would report it.
class NetworkDouble : public NetworkLayer {
public:
    struct State {
        bool reachable = true;
        std::function<void(bool)> onChange;
    };

    explicit NetworkDouble(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool reachable() override { return m_state->reachable; }
    void watch(std::function<void(bool)> onChange) override { m_state->onChange = std::move(onChange); }

    // Changes the state and reports it to whoever watches.
    static void set(State& state, bool reachable)
    {
        state.reachable = reachable;
        if (state.onChange)
            state.onChange(reachable);
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace vorrabine::test
