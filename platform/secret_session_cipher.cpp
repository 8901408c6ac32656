/*
 * Does this side of a Diffie-Hellman keyring session: the constructor draws a random exponent x
 * and publishes 2^x mod p, agree raises the peer's value to x and hashes the result into an AES
 * key, and seal and open use that key with a fresh IV per secret. seal and open refuse until agree
 * succeeds, and each agree first drops the earlier agreement. The exponent, shared value and key
 * are wiped once no longer needed.
 */
#include "platform/secret_session_cipher.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace vorrabine {
namespace {

// Width of every public and shared value, the group's 1024 bits; shorter values are left-padded
// with zeros.
constexpr int GroupBytes = 128;

// BN_clear_free zeroes the number before freeing it.
struct BignumFree {
    void operator()(BIGNUM* value) const { BN_clear_free(value); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

struct ContextFree {
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

Bignum groupPrime()
{
    return Bignum(BN_get_rfc2409_prime_1024(nullptr));
}

std::string toBytes(const BIGNUM* value)
{
    // Fixed-width big-endian so both sides hash the same bytes; a value that does not fit gives an
    // empty text.
    std::string bytes(GroupBytes, '\0');
    if (BN_bn2binpad(value, reinterpret_cast<unsigned char*>(bytes.data()), GroupBytes) != GroupBytes)
        return {};
    return bytes;
}

const unsigned char* bytesOf(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// HKDF-SHA256 with no salt and no info, as the keyring's session protocol defines it.
bool deriveKey(const std::string& shared, unsigned char* key, std::size_t keySize)
{
    std::unique_ptr<EVP_PKEY_CTX, ContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    std::size_t length = keySize;
    // Any failing step makes the whole derivation false.
    return context && EVP_PKEY_derive_init(context.get()) > 0
        && EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) > 0
        && EVP_PKEY_CTX_set1_hkdf_key(context.get(), bytesOf(shared), static_cast<int>(shared.size())) > 0
        && EVP_PKEY_derive(context.get(), key, &length) > 0 && length == keySize;
}

} // namespace

// Keeps the exponent, allocated with BN_secure_new, out of the header.
struct SecretSessionCipher::PrivateValue {
    Bignum exponent;
};

SecretSessionCipher::SecretSessionCipher()
{
    Bignum prime = groupPrime();
    Bignum exponent(BN_secure_new());
    Bignum generator(BN_new());
    Bignum publicValue(BN_new());
    std::unique_ptr<BN_CTX, ContextFree> context(BN_CTX_new());
    // A failed allocation leaves m_publicValue empty and m_private null, so agree refuses later.
    if (!prime || !exponent || !generator || !publicValue || !context)
        return;
    // An exponent in [2, p - 2].
    Bignum range(BN_dup(prime.get()));
    // BN_rand_range draws from [0, p - 4], and adding 2 shifts that to [2, p - 2].
    if (!range || !BN_sub_word(range.get(), 3) || !BN_rand_range(exponent.get(), range.get())
        || !BN_add_word(exponent.get(), 2) || !BN_set_word(generator.get(), 2)
        || !BN_mod_exp(publicValue.get(), generator.get(), exponent.get(), prime.get(), context.get()))
        return;
    m_publicValue = toBytes(publicValue.get());
    // m_private is set only when the public value encodes, so an exponent is kept only with a
    // value to publish.
    if (!m_publicValue.empty())
        m_private = std::make_unique<PrivateValue>(PrivateValue{std::move(exponent)});
}

SecretSessionCipher::~SecretSessionCipher()
{
    // The exponent is cleared by its deleter; the key is wiped here.
    OPENSSL_cleanse(m_key, sizeof m_key);
}

bool SecretSessionCipher::agree(std::string_view peerPublicValue)
{
    // Cleared first, so a failed agreement leaves seal and open refusing rather than using an
    // older key.
    m_agreed = false;
    // A value longer than GroupBytes cannot be below p.
    if (!m_private || peerPublicValue.empty() || peerPublicValue.size() > GroupBytes)
        return false;
    Bignum prime = groupPrime();
    Bignum peer(BN_bin2bn(bytesOf(peerPublicValue), static_cast<int>(peerPublicValue.size()), nullptr));
    Bignum upper(prime ? BN_dup(prime.get()) : nullptr);
    Bignum shared(BN_secure_new());
    std::unique_ptr<BN_CTX, ContextFree> context(BN_CTX_new());
    // upper becomes p - 1, the bound checked below.
    if (!prime || !peer || !upper || !shared || !context || !BN_sub_word(upper.get(), 1))
        return false;
    // 0, 1 and p - 1 would force a known shared value.
    if (BN_cmp(peer.get(), BN_value_one()) <= 0 || BN_cmp(peer.get(), upper.get()) >= 0)
        return false;
    if (!BN_mod_exp(shared.get(), peer.get(), m_private->exponent.get(), prime.get(), context.get()))
        return false;
    std::string sharedBytes = toBytes(shared.get());
    m_agreed = !sharedBytes.empty() && deriveKey(sharedBytes, m_key, KeySize);
    // Wiped whether or not the derivation succeeded.
    OPENSSL_cleanse(sharedBytes.data(), sharedBytes.size());
    return m_agreed;
}

std::optional<SecretSessionCipher::Sealed> SecretSessionCipher::seal(std::string_view plain) const
{
    if (!m_agreed)
        return std::nullopt;
    Sealed sealed;
    sealed.iv.assign(IvSize, '\0');
    // One block of room beyond the plaintext, the most PKCS#7 padding adds; 20 plain bytes seal to
    // 32.
    sealed.cipherText.assign(plain.size() + IvSize, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    if (!context || RAND_bytes(reinterpret_cast<unsigned char*>(sealed.iv.data()), IvSize) != 1
        || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, m_key, bytesOf(sealed.iv)) != 1
        || EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(sealed.cipherText.data()), &written,
                             bytesOf(plain), static_cast<int>(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(sealed.cipherText.data()) + written,
                               &last)
            != 1)
        return std::nullopt;
    sealed.cipherText.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return sealed;
}

std::optional<std::string> SecretSessionCipher::open(std::string_view iv, std::string_view cipherText) const
{
    // CBC text is whole 16-byte blocks, so anything else cannot decrypt.
    if (!m_agreed || iv.size() != IvSize || cipherText.empty() || cipherText.size() % IvSize != 0)
        return std::nullopt;
    std::string plain(cipherText.size() + IvSize, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, m_key, bytesOf(iv)) != 1
        || EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                             bytesOf(cipherText), static_cast<int>(cipherText.size()))
            != 1
        || EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) != 1) {
        // Bad padding or any failed step wipes the partial plaintext before returning nothing.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return plain;
}

} // namespace vorrabine
