#include "output/log_file.h"

#include "output/log.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr std::size_t TimeTextSize = 128;

// Opening, closing and every line share this lock, so a worker never writes to a file
// that is being closed and lines from different threads never interleave.
std::mutex fileMutex;
std::FILE* logFile = nullptr;

// The locale's short date and its time, e.g. "06/01/24 14:03:07" in the C locale.
std::string currentTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char text[TimeTextSize];
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &local);
    return std::string(text, length);
}

void closeLocked()
{
    if (logFile) {
        std::fclose(logFile);
        logFile = nullptr;
    }
}

} // namespace

bool OpenLogFile(const std::string& path)
{
    {
        std::lock_guard lock(fileMutex);
        closeLocked();
        // Appending: other programs may read or write the file meanwhile, and every line
        // lands at the end whatever they did.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            logFile = ::fdopen(fd, "a");
            if (logFile)
                return true;
            ::close(fd);
        }
    }
    // Outside the lock: Log takes it again (and finds no file, so this reaches the view).
    Log("Error - unable to open logfile (" + path + ")");
    return false;
}

void CloseLogFile()
{
    std::lock_guard lock(fileMutex);
    closeLocked();
}

bool IsLogFileOpen()
{
    std::lock_guard lock(fileMutex);
    return logFile != nullptr;
}

void WriteLogFileLine(std::string_view text)
{
    std::lock_guard lock(fileMutex);
    if (!logFile)
        return;
    std::string line = currentTimeText();
    line += ": ";
    line += text;
    line += '\n';
    // Flushed line by line: a crash or a killed process keeps everything logged so far,
    // and a reader of the file sees whole lines. Write errors are ignored.
    std::fwrite(line.data(), 1, line.size(), logFile);
    std::fflush(logFile);
}

} // namespace vorrabine
