/*
 * Maps URL keys to the destinations they redirected to, under one mutex. remember and
 * rememberUnlessLoop both store through store, and only clear resets the atomic flag that lets
 * destinationOf return without locking while the map is empty.
 */
#include "crawl/redirect_memory.h"

#include "crawl/url_registry.h"

namespace vorrabine {

RedirectMemory::RedirectMemory()
{
    m_destinations.reserve(InitialBuckets);
}

void RedirectMemory::remember(std::string_view from, std::string_view to)
{
    std::lock_guard lock(m_lock);
    store(from, to);
}

void RedirectMemory::store(std::string_view from, std::string_view to)
{
    if (const auto it = m_destinations.find(from); it != m_destinations.end())
        it->second = std::string(to);
    else
        m_destinations.emplace(std::string(from), std::string(to));
    m_empty.store(false, std::memory_order_release);
}

std::vector<std::string> RedirectMemory::rememberUnlessLoop(std::string_view from, std::string_view to)
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> loop{std::string(to)};
    // With A to B remembered, remembering B to A walks from {A}, finds B, whose key equals `from`,
    // and returns {A}; the walk stops after at most MaxLoop steps and then stores.
    while (loop.size() <= MaxLoop) {
        const auto it = m_destinations.find(UrlRegistry::keyOf(loop.back()));
        if (it == m_destinations.end())
            break;
        if (UrlRegistry::keyOf(it->second) == from)
            return loop;
        loop.push_back(it->second);
    }
    store(from, to);
    return {};
}

std::optional<std::string> RedirectMemory::destinationOf(std::string_view url) const
{
    if (m_empty.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(m_lock);
    const auto it = m_destinations.find(url);
    if (it == m_destinations.end())
        return std::nullopt;
    return it->second;
}

void RedirectMemory::clear()
{
    std::lock_guard lock(m_lock);
    m_destinations.clear();
    m_empty.store(true, std::memory_order_release);
}

} // namespace vorrabine
