// What a keyring sends back in a session: its public value, then an IV and a cipher text
// under the agreed key. Any bytes give a refusal or a plain text, never a fault.
#include "platform/secret_session_cipher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static vorrabine::SecretSessionCipher cipher;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t peerSize = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    const std::string_view rest = input.substr(input.empty() ? 0 : 1);
    const std::string_view peer = rest.substr(0, peerSize);
    const std::string_view sealed = rest.substr(peer.size());
    if (cipher.agree(peer))
        (void)cipher.open(sealed.substr(0, vorrabine::SecretSessionCipher::IvSize),
                          sealed.substr(std::min(sealed.size(), vorrabine::SecretSessionCipher::IvSize)));
    return 0;
}
