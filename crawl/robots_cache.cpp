/*
 * Keeps one parsed rule set per server, port and reading, shared by workers behind one mutex.
 * rulesFor looks the key up under the lock, then releases it to fetch and parse, and takes it
 * again to store the result with insert_or_assign, so when two workers fetch the same key the
 * later store replaces the earlier. allowed and knownToRefuse both ask the stored rules: with the
 * full object in the standard reading, and with the display path in the classic one. Only allowed
 * fetches and logs; knownToRefuse reads what is already kept.
 */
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

// Servers on different ports are different servers: each has its own robots.txt. The
// reading is part of the key, so that rules read one way are never asked the other way.
std::string serverKey(std::string_view host, std::uint16_t port, RobotsReading reading)
{
    // Host case is folded so "Example.COM" and "example.com" share an entry; "Example.COM", port
    // 8080, classic reading gives the key "example.com:8080 classic".
    return lowered(host) + ":" + std::to_string(port) + (reading == RobotsReading::Standard ? "" : " classic");
}

// The display path: the object cut at "?", "#" and "@".
std::string_view displayPathOf(std::string_view object)
{
    // With none of the three characters present, find_first_of gives npos and the whole object is
    // kept; "/a/b?x=1" gives "/a/b".
    return object.substr(0, object.find_first_of("?#@"));
}

} // namespace

std::optional<std::shared_ptr<const RobotsRules>> RobotsCache::rulesFor(std::string_view host, std::uint16_t port,
                                                                        const RobotsFetch& fetch, RobotsReading reading)
{
    const std::string key = serverKey(host, port, reading);
    {
        std::lock_guard lock(m_lock);
        auto it = m_servers.find(key);
        if (it != m_servers.end())
            return it->second;
    }

    SetThreadStatus("Reading robots file.");
    std::shared_ptr<const RobotsRules> rules;
    // Without a fetch function, a default-constructed answer takes the same path as a real one.
    RobotsAnswer answer = fetch ? fetch(std::string(host), port, reading) : RobotsAnswer{};
    // The failure returns before anything is stored, so the next record for this server asks
    // again.
    if (answer.failure)
        return std::nullopt;
    const bool refused = answer.unreachable && reading == RobotsReading::Standard;
    if (refused) {
        auto refusing = std::make_shared<RobotsRules>();
        refusing->refuseAll();
        rules = std::move(refusing);
    } else if (answer.body) {
        auto parsed = std::make_shared<RobotsRules>();
        // A file with no rule leaves rules null, and null is stored: the server then allows
        // everything.
        if (parsed->parse(*answer.body, reading))
            rules = std::move(parsed);
    }

    std::lock_guard lock(m_lock);
    // The second member is true only when the key was new, so only the first store logs the
    // refusal; a later store for the same key replaces the rules silently.
    const bool first = m_servers.insert_or_assign(key, rules).second;
    if (refused && first)
        Log("robots.txt of " + std::string(host)
            + " could not be read: nothing more is requested from this server in this crawl");
    return rules;
}

bool RobotsCache::allowed(std::string_view host, std::uint16_t port, std::string_view object, const RobotsFetch& fetch,
                          RobotsReading reading)
{
    const std::optional<std::shared_ptr<const RobotsRules>> found = rulesFor(host, port, fetch, reading);
    if (!found)
        return false;
    const std::shared_ptr<const RobotsRules>& rules = *found;
    const std::string_view displayPath = displayPathOf(object);
    // Null rules allow every object.
    if (!rules || !rules->disallows(reading == RobotsReading::Standard ? object : displayPath))
        return true;

    Log("Access denied to " + std::string(displayPath) + " on " + std::string(host)
        + " (robots.txt file prohibits access)");
    return false;
}

bool RobotsCache::knownToRefuse(std::string_view host, std::uint16_t port, std::string_view object,
                                RobotsReading reading) const
{
    std::shared_ptr<const RobotsRules> rules;
    {
        std::lock_guard lock(m_lock);
        auto it = m_servers.find(serverKey(host, port, reading));
        if (it == m_servers.end())
            return false;
        rules = it->second;
    }
    // The shared pointer is copied under the lock and asked outside it; a server stored with null
    // rules refuses nothing.
    return rules && rules->disallows(reading == RobotsReading::Standard ? object : displayPathOf(object));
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
