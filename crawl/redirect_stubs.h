#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorrabine {

class LinkRecord;

// Pages saved before a link's fetch was redirected (or took a canonical URL) point at
// the local name of the old URL, while the object is saved under its new one. Once the
// object is saved, each old name gets a stub that leads there: a page that forwards to it
// for HTML, a second link to the same file for anything else. A file already at an old
// name is never replaced. Workers call this from any thread.
class RedirectStubs {
public:
    // The record's object was to be saved at aliasPath before its URL changed. When the
    // record is already complete the stub is written at once.
    void addAlias(LinkRecord& record, std::string aliasPath);
    // The record is complete: the stubs of its old names are written now.
    void recordCompleted(LinkRecord& record);
    // A new crawl: the records this knew are gone.
    void clear();

private:
    struct Entry {
        std::vector<std::string> aliases;
        bool completed = false;
    };
    std::mutex m_lock;
    std::unordered_map<const LinkRecord*, Entry> m_entries;
};

// Writes one stub at aliasPath for the record's saved file; false when there is nothing
// to point at (no saved regular file), the names are the same, or a file is in the way.
bool WriteRedirectStub(const std::string& aliasPath, const LinkRecord& destination);

} // namespace vorrabine
