/*
 * Fingerprints local paths and keeps, for each page record, a sorted, duplicate-free list of the
 * references its saved copy holds, behind one mutex.
 */
#include "crawl/page_references.h"

#include <algorithm>
#include <functional>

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
    const auto before = [](const WrittenReference& a, const WrittenReference& b) {
        return a.target != b.target ? std::less<>()(a.target, b.target) : a.pathHash < b.pathHash;
    };
    const auto same = [](const WrittenReference& a, const WrittenReference& b) {
        return a.target == b.target && a.pathHash == b.pathHash;
    };
    // unique drops only adjacent equals, so sorting by target and then hash must come first. Both
    // run before locking, so the lock covers only the map update.
    std::sort(references.begin(), references.end(), before);
    references.erase(std::unique(references.begin(), references.end(), same), references.end());
    references.shrink_to_fit();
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
