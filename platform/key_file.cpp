/*
 * Gives the caller a key of a fixed size, read from its file or made anew when the file is missing
 * or the wrong size. ReadKeyFile sorts the file into one of four outcomes, and LoadOrCreateKeyFile
 * picks what to do from that. A missing file is created without overwriting, so a file that
 * another process made first is read instead. A file of the wrong size is replaced, and an
 * unusable one fails. New keys go through a temporary file that is synced and then linked or
 * renamed into place.
 */
#include "platform/key_file.h"

#include "platform/config_folder.h"
#include "platform/descriptor_io.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr mode_t KeyFileMode = 0600;

// Flushes the folder's entries so that the new name survives a crash. Failures are ignored,
// because the key file itself is already synced.
void syncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

bool createKeyFile(const std::string& path, bool replace, unsigned char* key, std::size_t size)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (!EnsureConfigFolder(folder))
        return false;
    // mkstemp fills in the six X characters with a unique name.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        return false;
    // The caller's buffer receives the new key, so on success it already holds what was written.
    randombytes_buf(key, size);
    const std::string_view bytes(reinterpret_cast<const char*>(key), size);
    bool written = fchmod(fd, KeyFileMode) == 0 && WriteFully(fd, bytes) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    bool placed = false;
    if (written) {
        if (replace) {
            placed = rename(temporary.c_str(), path.c_str()) == 0;
        } else {
            // link fails with EEXIST when the path already exists, whereas rename would replace
            // it. The temporary name is removed either way.
            placed = link(temporary.c_str(), path.c_str()) == 0;
            const bool lostRace = !placed && errno == EEXIST;
            unlink(temporary.c_str());
            if (lostRace)
                return ReadKeyFile(path, key, size) == KeyFileRead::Loaded;
        }
    }
    if (!placed) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace

KeyFileRead ReadKeyFile(const std::string& path, unsigned char* key, std::size_t size)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and every error other than ENOENT counts
    // as Unusable.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyFileRead::Missing : KeyFileRead::Unusable;
    KeyFileRead outcome = KeyFileRead::Unusable;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
        if ((info.st_mode & 077) != 0)
            (void)fchmod(fd, KeyFileMode);
        // The size is checked before reading, so a short or long file is WrongSize, while a read
        // that fails is Unusable.
        if (info.st_size != static_cast<off_t>(size))
            outcome = KeyFileRead::WrongSize;
        else if (ReadFully(fd, key, size))
            outcome = KeyFileRead::Loaded;
    }
    close(fd);
    return outcome;
}

bool LoadOrCreateKeyFile(const std::string& path, unsigned char* key, std::size_t size)
{
    switch (ReadKeyFile(path, key, size)) {
    case KeyFileRead::Loaded:
        return true;
    case KeyFileRead::Missing:
        return createKeyFile(path, false, key, size);
    case KeyFileRead::WrongSize:
        return createKeyFile(path, true, key, size);
    case KeyFileRead::Unusable:
        break;
    }
    return false;
}

} // namespace vorrabine
