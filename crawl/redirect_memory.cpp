#include "crawl/redirect_memory.h"

namespace vorrabine {

RedirectMemory::RedirectMemory()
{
    m_destinations.reserve(InitialBuckets);
}

void RedirectMemory::remember(std::string_view from, std::string_view to)
{
    std::lock_guard lock(m_lock);
    if (const auto it = m_destinations.find(from); it != m_destinations.end())
        it->second = std::string(to);
    else
        m_destinations.emplace(std::string(from), std::string(to));
}

std::optional<std::string> RedirectMemory::destinationOf(std::string_view url) const
{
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
}

} // namespace vorrabine
