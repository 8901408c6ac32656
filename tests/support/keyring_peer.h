#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace vorrabine::test {

// A private session bus of the test's own (a dbus-daemon with no service activation),
// optionally with a real desktop keyring (gnome-keyring-daemon, its login keyring made
// and unlocked with a test password) serving on it. Everything lives under a temporary
// folder and both processes end with the object; the user's own bus and keyring are
// never touched.
class KeyringPeer {
public:
    enum class With { Keyring, BusOnly };
    explicit KeyringPeer(With with = With::Keyring);
    ~KeyringPeer();
    KeyringPeer(const KeyringPeer&) = delete;
    KeyringPeer& operator=(const KeyringPeer&) = delete;

    // Empty when the bus (or the keyring asked for) did not come up.
    const std::string& busAddress() const { return m_address; }
    const std::string& failure() const { return m_failure; }
    // Locks the keyring's default collection, as a screen lock or the user would; opening
    // it again needs the user's password in a prompt.
    [[nodiscard]] bool lockKeyring() const;

private:
    TempDir m_dir;
    std::string m_address;
    std::string m_failure;
    pid_t m_bus = -1;
    pid_t m_keyring = -1;
};

} // namespace vorrabine::test
