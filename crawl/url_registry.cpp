/*
 * Keeps the crawl's URL-to-record map behind one mutex, keyed by the URL cut at its first "#", so
 * find, findOrRegister and assign all agree on one key for each address.
 */
#include "crawl/url_registry.h"

namespace vorrabine {

UrlRegistry::UrlRegistry()
{
    m_records.reserve(InitialBuckets);
}

std::string_view UrlRegistry::keyOf(std::string_view url)
{
    // When there is no "#", find returns npos and substr keeps the whole URL.
    return url.substr(0, url.find('#'));
}

LinkRecord* UrlRegistry::find(std::string_view url) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_records.find(keyOf(url));
    return it == m_records.end() ? nullptr : it->second;
}

LinkRecord* UrlRegistry::findOrRegister(std::string url, const std::function<LinkRecord*()>& create, bool& created)
{
    created = false;
    // The owned string is trimmed in place, before the lock, to become the stored key.
    url.erase(keyOf(url).size());
    std::lock_guard lock(m_lock);
    if (const auto it = m_records.find(url); it != m_records.end())
        return it->second;
    // create runs under the registry lock: a second caller for the same URL waits instead of
    // making a second record, and create must not call back into the registry.
    LinkRecord* record = create();
    if (!record)
        return nullptr;
    m_records.emplace(std::move(url), record);
    created = true;
    return record;
}

void UrlRegistry::assign(std::string_view url, LinkRecord* record)
{
    const std::string_view key = keyOf(url);
    std::lock_guard lock(m_lock);
    if (const auto it = m_records.find(key); it != m_records.end())
        it->second = record;
    else
        m_records.emplace(std::string(key), record);
}

void UrlRegistry::clear()
{
    std::lock_guard lock(m_lock);
    m_records.clear();
}

std::size_t UrlRegistry::size() const
{
    std::lock_guard lock(m_lock);
    return m_records.size();
}

} // namespace vorrabine
