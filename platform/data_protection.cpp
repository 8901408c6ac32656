#include "platform/data_protection.h"

#include "platform/base64.h"
#include "platform/config_folder.h"
#include "platform/key_file.h"

#include <sodium.h>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace vorrabine {
namespace {

constexpr std::size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t NonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t MacSize = crypto_secretbox_MACBYTES;
constexpr std::string_view KeyringLabel = "Vorrabine credential key";

// The key's bytes, wiped when they go.
class Key {
public:
    Key() = default;
    ~Key() { sodium_memzero(m_bytes, sizeof m_bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    unsigned char* data() { return m_bytes; }
    const unsigned char* data() const { return m_bytes; }
    std::string_view view() const { return {reinterpret_cast<const char*>(m_bytes), KeySize}; }
    void assign(std::string_view bytes) { std::copy_n(bytes.data(), KeySize, m_bytes); }

private:
    unsigned char m_bytes[KeySize] = {};
};

// A secret text that is wiped when it goes.
struct WipedText {
    std::string text;
    ~WipedText() { sodium_memzero(text.data(), text.size()); }
};

bool sodiumReady()
{
    return sodium_init() >= 0;
}

// The keyring's key, read back after a store so that a keyring that only seemed to take
// it is never trusted with the only copy.
bool keyringHolds(const SecretService& keyring, const SecretAttributes& attributes, const Key& key)
{
    WipedText held{keyring.find(attributes).secret};
    return held.text == key.view();
}

// The key that seals: the keyring's when one answers (moving the file's key there, or
// making a new one there), else the key file's.
bool sealingKey(const std::string& keyFilePath, const std::string& busAddress, Key& key)
{
    const SecretService keyring(busAddress);
    if (keyring.answered()) {
        const SecretAttributes attributes = DataProtection::KeyringAttributes(keyFilePath);
        WipedText found;
        SecretService::Outcome outcome = SecretService::Outcome::Failed;
        {
            SecretService::Lookup lookup = keyring.find(attributes);
            outcome = lookup.outcome;
            found.text.swap(lookup.secret);
        }
        if (outcome == SecretService::Outcome::Found && found.text.size() == KeySize) {
            key.assign(found.text);
            return true;
        }
        // A missing key, or one of the wrong size that opens nothing, is put in place.
        if (outcome == SecretService::Outcome::Found || outcome == SecretService::Outcome::Missing) {
            const bool fromFile = ReadKeyFile(keyFilePath, key.data(), KeySize) == KeyFileRead::Loaded;
            if (!fromFile)
                randombytes_buf(key.data(), KeySize);
            if (keyring.store(KeyringLabel, attributes, key.view()) && keyringHolds(keyring, attributes, key)) {
                if (fromFile)
                    (void)unlink(keyFilePath.c_str());
                return true;
            }
            if (fromFile)
                return true;
        }
    }
    return LoadOrCreateKeyFile(keyFilePath, key.data(), KeySize);
}

// Every key that may have sealed a text: the keyring's, then the file's.
std::vector<std::unique_ptr<Key>> openingKeys(const std::string& keyFilePath, const std::string& busAddress)
{
    std::vector<std::unique_ptr<Key>> keys;
    const SecretService keyring(busAddress);
    if (keyring.answered()) {
        WipedText found{keyring.find(DataProtection::KeyringAttributes(keyFilePath)).secret};
        if (found.text.size() == KeySize) {
            keys.push_back(std::make_unique<Key>());
            keys.back()->assign(found.text);
        }
    }
    auto fileKey = std::make_unique<Key>();
    if (ReadKeyFile(keyFilePath, fileKey->data(), KeySize) == KeyFileRead::Loaded)
        keys.push_back(std::move(fileKey));
    return keys;
}

} // namespace

DataProtection::DataProtection()
    : m_keyFilePath(ConfigFolder() + "/" + std::string(KeyFileName)), m_busAddress(SessionBusAddress())
{
}

DataProtection::DataProtection(std::string keyFilePath, std::string busAddress)
    : m_keyFilePath(std::move(keyFilePath)), m_busAddress(std::move(busAddress))
{
}

SecretAttributes DataProtection::KeyringAttributes(const std::string& keyFilePath)
{
    return {{"xdg:schema", "com.tallmoor.Vorrabine.CredentialKey"}, {"key-path", keyFilePath}};
}

std::optional<std::string> DataProtection::protect(std::string_view plain) const
{
    Key key;
    if (!sodiumReady() || !sealingKey(m_keyFilePath, m_busAddress, key))
        return std::nullopt;
    std::string sealed(NonceSize + MacSize + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, NonceSize);
    if (crypto_secretbox_easy(out + NonceSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out,
                              key.data())
        != 0)
        return std::nullopt;
    return sealed;
}

std::optional<std::string> DataProtection::unprotect(std::string_view sealed) const
{
    if (sealed.size() < NonceSize + MacSize || !sodiumReady())
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - NonceSize - MacSize, '\0');
    for (const std::unique_ptr<Key>& key : openingKeys(m_keyFilePath, m_busAddress)) {
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + NonceSize,
                                       sealed.size() - NonceSize, in, key->data())
            == 0)
            return plain;
    }
    return std::nullopt;
}

std::optional<std::string> DataProtection::protectCredential(std::string_view plain) const
{
    std::optional<std::string> sealed = protect(plain);
    if (!sealed)
        return std::nullopt;
    std::string text = std::string(ProtectedMarker) + Base64Encode(*sealed);
    sodium_memzero(sealed->data(), sealed->size());
    return text;
}

// Example stored forms: "dXNlcjpzZWNyZXQ=" (an older plain credential, returned as is),
// "vrb1:" followed by Base64 of nonce and sealed bytes.
std::string DataProtection::unprotectCredential(std::string_view stored) const
{
    if (stored.substr(0, ProtectedMarker.size()) != ProtectedMarker)
        return std::string(stored);
    if (!sodiumReady())
        return {};
    const std::optional<std::string> sealed = Base64Decode(stored.substr(ProtectedMarker.size()));
    if (!sealed)
        return {};
    return unprotect(*sealed).value_or(std::string());
}

} // namespace vorrabine
