/*
 * Collects log text by installing a listener on the LogQueue singleton for the object's lifetime
 * and clearing it on destruction. Every read and write of m_entries happens under m_lock, so the
 * listener can add entries while a test reads them.
 */
#include "tests/support/log_capture.h"

#include "output/log_queue.h"

namespace vorrabine::test {

LogCapture::LogCapture()
{
    LogQueue::instance().setListener([this](std::string_view text) {
        std::lock_guard lock(m_lock);
        m_entries.emplace_back(text);
    });
}

LogCapture::~LogCapture()
{
    // An empty listener stops the queue from calling into this object once it is destroyed.
    LogQueue::instance().setListener({});
}

std::vector<std::string> LogCapture::entries() const
{
    std::lock_guard lock(m_lock);
    return m_entries;
}

int LogCapture::count(std::string_view text) const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (const std::string& entry : m_entries)
        n += entry == text ? 1 : 0;
    return n;
}

int LogCapture::countContaining(std::string_view part) const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (const std::string& entry : m_entries)
        n += entry.find(part) != std::string::npos ? 1 : 0;
    return n;
}

std::string LogCapture::dump() const
{
    std::string out;
    // Goes through entries(), which copies under the lock, so dump takes no lock of its own.
    for (const std::string& entry : entries())
        out += entry + "\n";
    return out;
}

} // namespace vorrabine::test
