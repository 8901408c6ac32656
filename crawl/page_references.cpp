#include "crawl/page_references.h"

namespace vorrabine {

std::uint32_t ReferencePathHash(std::string_view localPath)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : localPath)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash | 1u; // never 0, which stands for a URL
}

void PageReferences::replace(LinkRecord& page, std::vector<WrittenReference> references)
{
    std::lock_guard lock(m_lock);
    if (references.empty())
        m_pages.erase(&page);
    else
        m_pages[&page] = std::move(references);
}

void PageReferences::clear()
{
    std::lock_guard lock(m_lock);
    m_pages.clear();
}

} // namespace vorrabine
