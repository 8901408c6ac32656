#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace vorrabine {

// The optional list of every distinct URL met during a crawl, one line each: the URL,
// a tab and the local path. Opened from the command line; appended to on later runs.
class UrlLog {
public:
    static constexpr const char* DefaultFileName = "vorrabine_url.log";

    // Opens `path` (by default in the current folder) for appending, creating it when
    // missing. A file that cannot be opened leaves the log closed, without a message.
    explicit UrlLog(const std::string& path = DefaultFileName);
    ~UrlLog();
    UrlLog(const UrlLog&) = delete;
    UrlLog& operator=(const UrlLog&) = delete;

    bool isOpen() const { return m_file != nullptr; }

    // Writes "url<TAB>localPath\n"; does nothing when the log is closed. Tabs, line
    // breaks and other control characters inside either field are written as %XX, so
    // that a hostile URL cannot break the one-line-per-URL layout.
    void appendLine(std::string_view url, std::string_view localPath);

    // Writes a line its caller already laid out ("url<TAB>localPath") and the line end.
    // Control characters other than the tab are written as %XX, so that the text stays
    // one line.
    void writeLine(std::string_view line);

private:
    void write(const std::string& line);

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

} // namespace vorrabine
