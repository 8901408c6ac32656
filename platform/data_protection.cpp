#include "platform/data_protection.h"

#include "platform/config_folder.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr std::size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t NonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t MacSize = crypto_secretbox_MACBYTES;
constexpr mode_t KeyFileMode = 0600;
constexpr int Base64Variant = sodium_base64_VARIANT_ORIGINAL;

// The key's bytes, wiped when they go.
class Key {
public:
    Key() = default;
    ~Key() { sodium_memzero(m_bytes, sizeof m_bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    unsigned char* data() { return m_bytes; }
    const unsigned char* data() const { return m_bytes; }

private:
    unsigned char m_bytes[KeySize] = {};
};

enum class KeyRead { Loaded, Missing, WrongSize, Unusable };

bool sodiumReady()
{
    return sodium_init() >= 0;
}

bool readAll(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Only a regular file of this user, exactly one key long, is taken. Wider permissions
// than the user's own are narrowed.
KeyRead readKey(const std::string& path, Key& key)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    KeyRead outcome = KeyRead::Unusable;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
        if ((info.st_mode & 077) != 0)
            (void)fchmod(fd, KeyFileMode);
        if (info.st_size != static_cast<off_t>(KeySize))
            outcome = KeyRead::WrongSize;
        else if (readAll(fd, key.data(), KeySize))
            outcome = KeyRead::Loaded;
    }
    close(fd);
    return outcome;
}

void syncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

// Writes a new random key to a private temporary file and then puts it in place: a
// crash never leaves a half-written key. When another process got there first, its key
// wins; a key file of the wrong size (useless for opening anything) is replaced.
bool createKey(const std::string& path, bool replace, Key& key)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (!EnsureConfigFolder(folder))
        return false;
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        return false;
    randombytes_buf(key.data(), KeySize);
    bool written = fchmod(fd, KeyFileMode) == 0 && writeAll(fd, key.data(), KeySize) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    bool placed = false;
    if (written) {
        if (replace) {
            placed = rename(temporary.c_str(), path.c_str()) == 0;
        } else {
            placed = link(temporary.c_str(), path.c_str()) == 0;
            const bool lostRace = !placed && errno == EEXIST;
            unlink(temporary.c_str());
            if (lostRace)
                return readKey(path, key) == KeyRead::Loaded;
        }
    }
    if (!placed) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool loadOrCreateKey(const std::string& path, Key& key)
{
    switch (readKey(path, key)) {
    case KeyRead::Loaded:
        return true;
    case KeyRead::Missing:
        return createKey(path, false, key);
    case KeyRead::WrongSize:
        return createKey(path, true, key);
    case KeyRead::Unusable:
        break;
    }
    return false;
}

} // namespace

DataProtection::DataProtection() : m_keyFilePath(ConfigFolder() + "/" + std::string(KeyFileName))
{
}

DataProtection::DataProtection(std::string keyFilePath) : m_keyFilePath(std::move(keyFilePath))
{
}

std::optional<std::string> DataProtection::protect(std::string_view plain) const
{
    Key key;
    if (!sodiumReady() || !loadOrCreateKey(m_keyFilePath, key))
        return std::nullopt;
    std::string sealed(NonceSize + MacSize + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, NonceSize);
    if (crypto_secretbox_easy(out + NonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                              plain.size(), out, key.data())
        != 0)
        return std::nullopt;
    return sealed;
}

std::optional<std::string> DataProtection::unprotect(std::string_view sealed) const
{
    if (sealed.size() < NonceSize + MacSize || !sodiumReady())
        return std::nullopt;
    Key key;
    if (readKey(m_keyFilePath, key) != KeyRead::Loaded)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - NonceSize - MacSize, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + NonceSize,
                                   sealed.size() - NonceSize, in, key.data())
        != 0)
        return std::nullopt;
    return plain;
}

std::optional<std::string> DataProtection::protectCredential(std::string_view plain) const
{
    std::optional<std::string> sealed = protect(plain);
    if (!sealed)
        return std::nullopt;
    std::string text(ProtectedMarker);
    const std::size_t encodedSize = sodium_base64_ENCODED_LEN(sealed->size(), Base64Variant);
    std::string encoded(encodedSize, '\0');
    sodium_bin2base64(encoded.data(), encodedSize, reinterpret_cast<const unsigned char*>(sealed->data()),
                      sealed->size(), Base64Variant);
    encoded.resize(encodedSize - 1); // the terminator
    sodium_memzero(sealed->data(), sealed->size());
    return text + encoded;
}

// Example stored forms: "dXNlcjpzZWNyZXQ=" (an older plain credential, returned as is),
// "vrb1:" followed by Base64 of nonce and sealed bytes.
std::string DataProtection::unprotectCredential(std::string_view stored) const
{
    if (stored.substr(0, ProtectedMarker.size()) != ProtectedMarker)
        return std::string(stored);
    if (!sodiumReady())
        return {};
    const std::string_view encoded = stored.substr(ProtectedMarker.size());
    std::string sealed(encoded.size() / 4 * 3 + 3, '\0');
    std::size_t sealedSize = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(), encoded.data(),
                          encoded.size(), nullptr, &sealedSize, &end, Base64Variant)
            != 0
        || end != encoded.data() + encoded.size())
        return {};
    sealed.resize(sealedSize);
    return unprotect(sealed).value_or(std::string());
}

} // namespace vorrabine
