#include "crawl/robots_cache.h"

#include "output/log.h"
#include "output/thread_status_table.h"


namespace vorrabine {
namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Servers on different ports are different servers: each has its own robots.txt.
std::string serverKey(std::string_view host, std::uint16_t port)
{
    return lowered(host) + ":" + std::to_string(port);
}

} // namespace

std::shared_ptr<const RobotsRules> RobotsCache::rulesFor(std::string_view host, std::uint16_t port,
                                                         const RobotsFetch& fetch)
{
    const std::string key = serverKey(host, port);
    {
        std::lock_guard lock(m_lock);
        auto it = m_servers.find(key);
        if (it != m_servers.end())
            return it->second;
    }

    SetThreadStatus("Reading robots file.");
    std::shared_ptr<const RobotsRules> rules;
    std::optional<std::string> body = fetch ? fetch(std::string(host), port) : std::nullopt;
    if (body) {
        auto parsed = std::make_shared<RobotsRules>();
        if (parsed->parse(*body))
            rules = std::move(parsed);
    }

    std::lock_guard lock(m_lock);
    m_servers[key] = rules;
    return rules;
}

bool RobotsCache::allowed(std::string_view host, std::uint16_t port, std::string_view displayPath,
                          const RobotsFetch& fetch)
{
    std::shared_ptr<const RobotsRules> rules = rulesFor(host, port, fetch);
    if (!rules || !rules->disallows(displayPath))
        return true;

    Log("Access denied to " + std::string(displayPath) + " on " + std::string(host)
        + " (robots.txt file prohibits access)");
    return false;
}

void RobotsCache::clear()
{
    std::lock_guard lock(m_lock);
    m_servers.clear();
}

std::size_t RobotsCache::size() const
{
    std::lock_guard lock(m_lock);
    return m_servers.size();
}

} // namespace vorrabine
