/*
 * Reads whole regular files up to a byte cap, and replaces files by writing a uniquely named
 * temporary file beside the target, syncing it and renaming it over the target. FileDescriptor
 * closes whatever descriptor it holds when it goes out of scope, so every early return releases
 * it. tempNameNear builds the temporary names from the process id and a process-wide counter.
 */
#include "output/file_bytes.h"

#include "platform/descriptor_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr std::size_t kReadChunk = std::size_t{64} * 1024;
constexpr int kTempNameAttempts = 100;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports whether the close (which may flush) succeeded.
    bool close()
    {
        const int fd = m_fd;
        // Marked closed before the call so that the destructor does not close the same number a
        // second time.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string tempNameNear(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(path);
    char suffix[64];
    // The counter makes names differ between threads and between attempts; the process id makes
    // them differ between processes.
    std::snprintf(suffix, sizeof suffix, ".vorrabine-%ld-%u.tmp", static_cast<long>(::getpid()), counter.fetch_add(1));
    return (folder == "/" ? std::string() : folder) + "/" + suffix;
}

} // namespace

std::optional<std::string> ReadFileCapped(const std::string& path, std::size_t maxBytes)
{
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer before fstat turns it away.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::string content;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return content;
        }
        // Checked before appending, so at most maxBytes are ever held: with a cap of 100 and 90
        // bytes read, a further 20 give 110 and the read fails.
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            return std::nullopt;
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty() || path.back() == '/') {
        return false;
    }
    std::string tempPath;
    int fd = -1;
    // O_EXCL makes each attempt create a new file; a name already taken (EEXIST) moves on to the
    // next counter value, and any other error ends the write.
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        tempPath = tempNameNear(path);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    FileDescriptor file(fd);
    if (file.get() < 0) {
        return false;
    }
    // fsync runs before the rename, so the data are on disk before path names them.
    const bool written = WriteFully(file.get(), bytes) && ::fsync(file.get()) == 0;
    if (!file.close() || !written || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}

} // namespace vorrabine
