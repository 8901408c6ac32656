#include "tests/crawl/crawl_fixture.h"

#include "output/log_queue.h"

#include <regex>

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
    for (const std::string& entry : entries())
        out += entry + "\n";
    return out;
}

void UseTestSettings(Settings& settings, const std::string& folder, int maxThreads)
{
    settings.saveFolder = folder;
    settings.workerPause = 0;
    settings.maxThreads = static_cast<std::uint16_t>(maxThreads);
}

std::vector<std::string> References(const std::string& page)
{
    static const std::regex attribute(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), attribute); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

} // namespace vorrabine::test
