/*
 * Appends lines to a URL log through a C stream in append mode. appendLine and writeLine each
 * build a whole line with control bytes written as %XX, then hand it to write. write holds a mutex
 * for the write and the flush, so lines from different threads do not interleave.
 */
#include "output/url_log.h"

#include <fcntl.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;

enum class Tabs { Escape, Keep };

void appendField(std::string& line, std::string_view field, Tabs tabs = Tabs::Escape)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: a line feed (0x0A) becomes "%0A" and a DEL becomes "%7F". A tab becomes "%09"
        // unless the caller asked to keep it.
        if ((byte < FirstPrintable && !(c == '\t' && tabs == Tabs::Keep)) || byte == Delete) {
            line += '%';
            line += Hex[byte >> 4];
            line += Hex[byte & 0x0F];
        } else {
            line += c;
        }
    }
}

} // namespace

UrlLog::UrlLog(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor from passing to child processes, and O_APPEND makes every
    // write go to the end of the file. The mode is further narrowed by the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    m_file = ::fdopen(fd, "a");
    // No stream owns the descriptor when fdopen fails, so it is closed here, and the log stays
    // closed.
    if (!m_file)
        ::close(fd);
}

UrlLog::~UrlLog()
{
    if (m_file)
        std::fclose(m_file);
}

void UrlLog::appendLine(std::string_view url, std::string_view localPath)
{
    if (!m_file)
        return;
    std::string line;
    // The reserve covers the tab and the line end; escaped bytes only make the string grow
    // further.
    line.reserve(url.size() + localPath.size() + 2);
    appendField(line, url);
    line += '\t';
    appendField(line, localPath);
    line += '\n';
    write(line);
}

void UrlLog::writeLine(std::string_view text)
{
    if (!m_file)
        return;
    std::string line;
    line.reserve(text.size() + 1);
    appendField(line, text, Tabs::Keep);
    line += '\n';
    write(line);
}

void UrlLog::write(const std::string& line)
{
    std::lock_guard lock(m_mutex);
    // Flushed per line so that a crawl that ends abruptly keeps its list. Write errors
    // are ignored.
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

} // namespace vorrabine
