#include "crawl/output_file.h"

#include "platform/descriptor_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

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
    if (!copied || ::rename(temporary.c_str(), path.c_str()) != 0 || ::lseek(copy, 0, SEEK_SET) != 0) {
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

bool OutputFile::open(const std::string& path, std::string& error)
{
    close(std::nullopt);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    auto lock = std::make_unique<LocalFileLock>(path);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 1) {
        const int own = DetachedCopy(path, fd);
        const int saved = errno;
        ::close(fd);
        if (own < 0) {
            error = std::strerror(saved);
            return false;
        }
        fd = own;
    }
    m_file = ::fdopen(fd, "r+b");
    if (!m_file) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_path = path;
    m_lock = std::move(lock);
    return true;
}

std::uint64_t OutputFile::size() const
{
    if (!m_file)
        return 0;
    std::fflush(m_file);
    struct stat st {};
    if (::fstat(::fileno(m_file), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool OutputFile::write(const char* data, std::size_t size)
{
    return m_file && (size == 0 || std::fwrite(data, 1, size, m_file) == size);
}

std::size_t OutputFile::read(char* buffer, std::size_t size)
{
    return m_file ? std::fread(buffer, 1, size, m_file) : 0;
}

bool OutputFile::seek(std::uint64_t offset)
{
    return m_file && ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool OutputFile::seekToEnd()
{
    return m_file && ::fseeko(m_file, 0, SEEK_END) == 0;
}

bool OutputFile::truncate()
{
    if (!m_file)
        return false;
    std::fflush(m_file);
    return ::ftruncate(::fileno(m_file), 0) == 0 && seek(0);
}

void OutputFile::close(std::optional<std::chrono::system_clock::time_point> modified)
{
    if (!m_file)
        return;
    const std::uint64_t bytes = size();
    std::fclose(m_file);
    m_file = nullptr;
    if (bytes == 0) {
        ::unlink(m_path.c_str());
        m_lock.reset();
        return;
    }
    if (modified && modified->time_since_epoch().count() != 0) {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(modified->time_since_epoch()).count();
        timespec times[2];
        times[0].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        times[0].tv_nsec = static_cast<long>(ns % 1'000'000'000);
        times[1] = times[0];
        ::utimensat(AT_FDCWD, m_path.c_str(), times, 0);
    }
    m_lock.reset();
}

void OutputFile::discard()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    ::unlink(m_path.c_str());
    m_lock.reset();
}

std::optional<std::chrono::system_clock::time_point> FileModifiedTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

} // namespace vorrabine
