#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The key agreement and cipher that keep a secret unreadable on its way over the session
// bus to and from the desktop keyring: a 1024-bit MODP Diffie-Hellman exchange (the second
// Oakley group, generator 2), HKDF-SHA256 of the shared value into an AES-128 key, and
// AES-128-CBC with PKCS#7 padding and a fresh IV per secret.
class SecretSessionCipher {
public:
    // Our public value, big-endian; empty when no key pair could be made.
    SecretSessionCipher();
    ~SecretSessionCipher();
    SecretSessionCipher(const SecretSessionCipher&) = delete;
    SecretSessionCipher& operator=(const SecretSessionCipher&) = delete;

    const std::string& publicValue() const { return m_publicValue; }

    // Derives the session key from the peer's public value; false when that value is not
    // a valid member of the group (1 < value < p - 1).
    [[nodiscard]] bool agree(std::string_view peerPublicValue);

    struct Sealed {
        std::string iv;
        std::string cipherText;
    };
    [[nodiscard]] std::optional<Sealed> seal(std::string_view plain) const;
    [[nodiscard]] std::optional<std::string> open(std::string_view iv, std::string_view cipherText) const;

    static constexpr std::size_t KeySize = 16;
    static constexpr std::size_t IvSize = 16;

private:
    struct PrivateValue;
    std::unique_ptr<PrivateValue> m_private;
    std::string m_publicValue;
    unsigned char m_key[KeySize] = {};
    bool m_agreed = false;
};

} // namespace vorrabine
