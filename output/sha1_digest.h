#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// A running SHA-1 of a byte stream, given in the form web archive tools expect:
// "sha1:" and the 20 bytes in base32 ("sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ").
class Sha1Digest {
public:
    Sha1Digest();
    ~Sha1Digest();
    Sha1Digest(const Sha1Digest&) = delete;
    Sha1Digest& operator=(const Sha1Digest&) = delete;

    void reset();
    void add(std::string_view bytes);
    // The digest of everything added since the last reset; the digest then starts afresh.
    [[nodiscard]] std::string finish();
    // The digest of everything added so far; adding goes on from there.
    [[nodiscard]] std::string current() const;

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// RFC 4648 base32, upper case, padded with "=".
[[nodiscard]] std::string Base32(std::string_view bytes);

} // namespace vorrabine
