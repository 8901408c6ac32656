#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorrabine {

class LinkRecord;

// One reference written into the saved copy of a page or style sheet. Packed: a crawl of
// a large documentation tree keeps over 100,000 of them until it ends.
struct [[gnu::packed]] WrittenReference {
    LinkRecord* target = nullptr;
    std::uint32_t pathHash = 0; // ReferencePathHash of the local path written; 0 for the URL

    // The target's URL was written, not its local file.
    bool absolute() const { return pathHash == 0; }
};

// A short fingerprint of a local path, enough to tell whether a reference still names
// the target's current file.
std::uint32_t ReferencePathHash(std::string_view localPath);

// What the saved copies of the crawl's pages and style sheets refer to, so that the end of
// the crawl can tell, without reading them, which copies hold a reference that no longer
// leads where it should. A page's list is replaced each time the page is read, and keeps
// each distinct reference once: a page that names the same file a hundred times needs
// checking and mending for it only once.
class PageReferences {
public:
    using Map = std::unordered_map<LinkRecord*, std::vector<WrittenReference>>;

    void replace(LinkRecord& page, std::vector<WrittenReference> references);
    // The records are going away.
    void clear();
    // Every page with its references, for the end of the crawl: only while no worker runs.
    Map& pages() { return m_pages; }

private:
    std::mutex m_lock;
    Map m_pages;
};

} // namespace vorrabine
