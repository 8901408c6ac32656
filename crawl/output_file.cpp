#include "crawl/output_file.h"

#include "crawl/save_folder_memory.h"
#include "platform/descriptor_io.h"
#include "platform/error_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr std::size_t PendingCapacity = std::size_t{64} * 1024;

// A name hard-linked to another (an alias of a moved object) is given a file of its own
// with the same bytes, so that writing through it leaves the other name's file alone.
// The descriptor of the new file, or -1 (with errno) when it could not be made.
int DetachedCopy(const std::string& path, int fd)
{
    std::string temporary = path + ".XXXXXX";
    const int copy = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (copy < 0)
        return -1;
    char block[65536];
    bool copied = ::fchmod(copy, 0644) == 0;
    for (off_t at = 0; copied;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = WriteFully(copy, std::string_view(block, static_cast<std::size_t>(got)));
        at += got;
    }
    if (!copied || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::close(copy);
        ::unlink(temporary.c_str());
        errno = saved;
        return -1;
    }
    return copy;
}

} // namespace

OutputFile::~OutputFile()
{
    close(std::nullopt);
}

int OutputFile::openNew(const std::string& path, std::string& error, bool& failed)
{
    std::error_code folder;
    int fd = -1;
    if (m_folders->makeFolderFor(path, folder)) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno == EEXIST)
            return fd;
        m_failure = errno;
    } else {
        m_failure = folder.value();
    }
    error = ErrorText(m_failure);
    failed = true;
    return -1;
}

bool OutputFile::open(const std::string& path, std::string& error, SaveFolderMemory* folders)
{
    close(std::nullopt);
    auto lock = std::make_unique<LocalFileLock>(path);
    m_failure = 0;
    m_folders = folders;
    m_pending.clear();
    m_position = 0;
    m_size = 0;
    // A file the crawl knows is missing is made at once: there is nothing to measure.
    if (folders && folders->presence(path) == SaveFolderMemory::Presence::Absent) {
        bool failed = false;
        const int fd = openNew(path, error, failed);
        if (failed)
            return false;
        if (fd >= 0) {
            folders->made(path);
            m_fd = fd;
            m_path = path;
            m_lock = std::move(lock);
            return true;
        }
        // Made meanwhile by someone else: opened below like any file that is there.
    }
    constexpr int Flags = O_RDWR | O_CREAT | O_CLOEXEC;
    int fd = ::open(path.c_str(), Flags, 0644);
    // The folders on the way are made only when they are missing: most files go into a
    // folder that an earlier file has made.
    int failure = errno;
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        fd = ::open(path.c_str(), Flags, 0644);
        // A folder that could not be made says why better than the missing file does.
        failure = ec ? ec.value() : errno;
    }
    if (fd < 0) {
        m_failure = failure;
        error = ErrorText(failure);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = ErrorText(errno);
        ::close(fd);
        return false;
    }
    if (st.st_nlink > 1) {
        const int own = DetachedCopy(path, fd);
        const int saved = errno;
        ::close(fd);
        if (own < 0) {
            error = ErrorText(saved);
            return false;
        }
        fd = own;
    }
    if (folders)
        folders->made(path);
    m_fd = fd;
    m_path = path;
    m_lock = std::move(lock);
    m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool OutputFile::flush()
{
    if (m_pending.empty())
        return true;
    const bool written = WriteFullyAt(m_fd, m_pending, m_position - m_pending.size());
    m_pending.clear();
    if (!written)
        noteFailure();
    return written;
}

void OutputFile::noteFailure()
{
    // A write that stored nothing without an error code is an input/output error too.
    if (m_failure == 0)
        m_failure = errno != 0 ? errno : EIO;
}

bool OutputFile::commit()
{
    return m_fd >= 0 && flush() && m_failure == 0;
}

bool OutputFile::write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    if (size == 0)
        return true;
    bool ok = true;
    if (m_pending.size() + size > PendingCapacity) {
        errno = 0;
        ok = flush();
    }
    if (size >= PendingCapacity) {
        errno = 0;
        if (!WriteFullyAt(m_fd, std::string_view(data, size), m_position)) {
            noteFailure();
            ok = false;
        }
    } else {
        if (m_pending.capacity() < PendingCapacity)
            m_pending.reserve(PendingCapacity);
        m_pending.append(data, size);
    }
    m_position += size;
    m_size = std::max(m_size, m_position);
    return ok;
}

std::size_t OutputFile::read(char* buffer, std::size_t size)
{
    if (m_fd < 0 || !flush())
        return 0;
    ssize_t got = 0;
    do
        got = ::pread(m_fd, buffer, size, static_cast<off_t>(m_position));
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return 0;
    m_position += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

bool OutputFile::seek(std::uint64_t offset)
{
    if (m_fd < 0 || !flush())
        return false;
    m_position = offset;
    return true;
}

bool OutputFile::seekToEnd()
{
    return seek(m_size);
}

bool OutputFile::truncate()
{
    if (m_fd < 0)
        return false;
    m_pending.clear();
    m_position = 0;
    // An empty file is left alone: on ext4 emptying a file, even an empty one, makes its
    // closing wait for the new bytes to be sent to the disk.
    if (m_size > 0 && ::ftruncate(m_fd, 0) != 0)
        return false;
    m_size = 0;
    return true;
}

void OutputFile::close(std::optional<std::chrono::system_clock::time_point> modified)
{
    if (m_fd < 0)
        return;
    (void)flush();
    if (m_size > 0 && modified && modified->time_since_epoch().count() != 0) {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(modified->time_since_epoch()).count();
        timespec times[2];
        times[0].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        times[0].tv_nsec = static_cast<long>(ns % 1'000'000'000);
        times[1] = times[0];
        ::futimens(m_fd, times);
    }
    ::close(m_fd);
    m_fd = -1;
    if (m_size == 0)
        forget();
    m_folders = nullptr;
    m_lock.reset();
}

void OutputFile::discard()
{
    if (m_fd < 0)
        return;
    m_pending.clear();
    ::close(m_fd);
    m_fd = -1;
    forget();
    m_folders = nullptr;
    m_lock.reset();
}

void OutputFile::forget()
{
    ::unlink(m_path.c_str());
    if (m_folders)
        m_folders->removed(m_path);
}

} // namespace vorrabine
