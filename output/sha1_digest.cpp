/*
 * Computes SHA-1 through OpenSSL's EVP interface and prints digests as "sha1:" plus base32.
 * Sha1Digest owns one digest context through Context; the constructor and finish leave it
 * initialised, add feeds it, and current hashes a copy so the running digest goes on.
 */
#include "output/sha1_digest.h"

#include <openssl/evp.h>

#include <cstdint>

namespace vorrabine {
namespace {

constexpr std::string_view Base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr unsigned Base32GroupBytes = 5;
constexpr unsigned Base32GroupChars = 8;

// Fetched once: an implicit fetch on each start of a digest costs more than hashing a
// request's headers.
const EVP_MD* sha1Method()
{
    // A function-local static, so the fetch happens once, on first use, even across threads.
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return method;
}

std::string textOf(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    return "sha1:" + Base32(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace

struct Sha1Digest::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha1Digest::Sha1Digest() : m_context(std::make_unique<Context>())
{
    reset();
}

Sha1Digest::~Sha1Digest() = default;

void Sha1Digest::reset()
{
    EVP_DigestInit_ex2(m_context->context, sha1Method(), nullptr);
}

void Sha1Digest::add(std::string_view bytes)
{
    if (!bytes.empty())
        EVP_DigestUpdate(m_context->context, bytes.data(), bytes.size());
}

std::string Sha1Digest::finish()
{
    std::string text = textOf(m_context->context);
    reset();
    return text;
}

std::string Sha1Digest::current() const
{
    // Finalising a copy leaves the original context open for more add calls.
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_MD_CTX_copy_ex(copy.get(), m_context->context);
    return textOf(copy.get());
}

std::string Base32(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + Base32GroupBytes - 1) / Base32GroupBytes * Base32GroupChars);
    std::uint64_t bits = 0;
    unsigned held = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        held += 8;
        // Each byte adds 8 bits and each character takes 5, so at most 12 bits are pending; older
        // bits shifted out of the 64-bit value are no longer needed.
        while (held >= 5) {
            held -= 5;
            text += Base32Alphabet[(bits >> held) & 0x1F];
        }
    }
    // Leftover bits are shifted left and zero-filled; one byte gives two characters and six '=',
    // and 20 bytes give exactly 32 characters with no padding.
    if (held > 0)
        text += Base32Alphabet[(bits << (5 - held)) & 0x1F];
    while (text.size() % Base32GroupChars != 0)
        text += '=';
    return text;
}

} // namespace vorrabine
