#pragma once

#include "crawl/compact_text.h"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Which URL each local file of a save folder was saved for, kept beside the sites in
// "vorrabine_index.txt" (one "local path<TAB>URL" line per name, the path relative to
// the save folder; a later line wins). A saved page holds local references in place of
// its links; when a later crawl reads the page from its copy, the index turns them back
// into the URLs they stood for.
class SiteIndex {
public:
    static constexpr std::string_view FileName = "vorrabine_index.txt";

    // Reads the index of a save folder; an index that cannot be read is an empty one.
    void load(const std::string& saveRoot);
    // Notes that localPath (under the save folder) stands for url, in memory and on disk.
    void add(std::string_view localPath, std::string_view url);
    // The URL a local path under the save folder was saved for, if known.
    std::optional<std::string> urlOf(std::string_view localPath) const;

private:
    // The path below the save folder, or nothing for a path outside it.
    std::optional<std::string> relativeName(std::string_view localPath) const;

    mutable std::mutex m_lock;
    std::string m_root;
    std::ofstream m_out;
    std::map<std::string, CompactText, std::less<>> m_urls; // one per saved file
};

} // namespace vorrabine
