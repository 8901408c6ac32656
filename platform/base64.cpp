/*
 * Converts bytes to and from standard padded Base64 through libsodium's codec. The encoder sizes
 * its output with the library's length formula and drops the terminator that formula counts; the
 * decoder sizes its buffer generously and trims it to what was written.
 */
#include "platform/base64.h"

#include <sodium.h>

namespace vorrabine {
namespace {

constexpr int Variant = sodium_base64_VARIANT_ORIGINAL;

} // namespace

std::string Base64Encode(std::string_view bytes)
{
    // The length counts the NUL that sodium_bin2base64 writes: 5 bytes give 8 characters plus 1,
    // so size is 9 and the result is cut to 8.
    const std::size_t size = sodium_base64_ENCODED_LEN(bytes.size(), Variant);
    std::string encoded(size, '\0');
    sodium_bin2base64(encoded.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      Variant);
    encoded.resize(size - 1); // the terminator
    return encoded;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (sodium_init() < 0)
        return std::nullopt;
    // Each 4 characters decode to at most 3 bytes, and 3 more cover a short last group: 8
    // characters reserve 9 bytes.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t size = 0;
    const char* end = nullptr;
    // A parse that stops before the end of the text is refused as well, so the whole text must be
    // Base64.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &size, &end, Variant)
            != 0
        || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

} // namespace vorrabine
