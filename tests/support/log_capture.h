#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine::test {

// Every log entry made while the object lives, in the order they were made.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> entries() const;
    // How many entries are exactly text.
    int count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    // How many entries contain part.
    int countContaining(std::string_view part) const;
    // The entries, one a line, for failure messages.
    std::string dump() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

} // namespace vorrabine::test
