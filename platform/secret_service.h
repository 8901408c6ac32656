#pragma once

#include "platform/keyring_client.h"

#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// The user's session bus: $DBUS_SESSION_BUS_ADDRESS when set, else the bus socket in
// $XDG_RUNTIME_DIR when there is one; empty when there is neither.
std::string SessionBusAddress();

// A client of the desktop keyring, the Secret Service on a session bus. Secrets travel
// encrypted under a key agreed for this session. The keyring is never asked to show a
// prompt: a locked keyring counts as one that did not answer, so that no crawl or batch
// run waits on a dialog. Every call is bounded by a short time-out. The bus client is
// loaded with the first connection (see KeyringClient); without it nothing answers.
class SecretService {
public:
    // Connects and opens a session; nothing answers when the address is empty, the bus
    // cannot be reached, no keyring runs on it or it refuses the session.
    explicit SecretService(const std::string& busAddress);
    ~SecretService();
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    bool answered() const { return m_client && m_client->answered(); }

    using Outcome = SecretOutcome;
    using Lookup = SecretLookup;
    // The secret of the first unlocked item whose attributes include these.
    Lookup find(const SecretAttributes& attributes) const;
    // Stores the secret in the default collection, replacing an item with the same
    // attributes; false when it was not stored.
    [[nodiscard]] bool store(std::string_view label, const SecretAttributes& attributes, std::string_view secret) const;

    static constexpr int CallTimeoutMs = KeyringCallTimeoutMs;

private:
    std::unique_ptr<KeyringClient> m_client;
};

} // namespace vorrabine
