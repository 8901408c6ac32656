#pragma once

#include "platform/secret_service.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Marks a credential stored in protected form: the marker, then the Base64 (standard
// alphabet, "=" padding) of the nonce followed by the sealed bytes.
inline constexpr std::string_view ProtectedMarker = "vrb1:";

// Per-user protection of secrets at rest: authenticated encryption with a random 32-byte
// key that only this user can read. The key lives in the desktop keyring when one answers
// on the session bus, else in a key file (mode 0600) in the configuration folder; a key
// file met while the keyring answers is moved into the keyring. Sealed texts are opened
// with either key, so credentials sealed during a run without a keyring stay readable.
// Nothing here logs or prints a secret.
class DataProtection {
public:
    // The key file in the program's configuration folder and the user's session bus,
    // both resolved now.
    DataProtection();
    // An empty bus address keeps the key in the file.
    explicit DataProtection(std::string keyFilePath, std::string busAddress = SessionBusAddress());

    const std::string& keyFilePath() const { return m_keyFilePath; }

    // Nonce and sealed bytes; nothing when no key could be read or created.
    [[nodiscard]] std::optional<std::string> protect(std::string_view plain) const;
    // Nothing when the bytes are malformed or were sealed with another key.
    [[nodiscard]] std::optional<std::string> unprotect(std::string_view sealed) const;

    // The stored text form of a credential; nothing when it cannot be protected (the
    // caller must then not store it in the clear).
    [[nodiscard]] std::optional<std::string> protectCredential(std::string_view plain) const;
    // Marked text is opened; unmarked text is an older plain credential and comes back as
    // it stands; marked text that cannot be opened gives an empty text.
    std::string unprotectCredential(std::string_view stored) const;

    // The key file's name inside the configuration folder.
    static constexpr std::string_view KeyFileName = "vorrabine.key";

    // How the keyring knows the key: one key per key location, so that a second
    // configuration folder (tests, portable use) has a key of its own.
    static SecretAttributes KeyringAttributes(const std::string& keyFilePath);

private:
    std::string m_keyFilePath;
    std::string m_busAddress;
};

} // namespace vorrabine
