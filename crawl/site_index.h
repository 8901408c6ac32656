#pragma once

#include "crawl/compact_text.h"

#include <fstream>
#include <functional>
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
// into the URLs they stood for. A line "local path<TAB>URL<TAB>entity tag" also keeps the
// ETag the server sent with the saved copy, which a later crawl asks with If-None-Match.
struct IndexLine {
    std::string_view name; // the local path below the save folder
    std::string_view url;
    std::string_view tag; // empty when the line names none
};
// One line of the index, or nothing for a line that is not one (no name, no URL, too many
// fields). The name is taken as written: SiteIndex only ever asks for names it built.
std::optional<IndexLine> ReadIndexLine(std::string_view line);

class SiteIndex {
public:
    static constexpr std::string_view FileName = "vorrabine_index.txt";

    // Reads the index of a save folder; an index that cannot be read is an empty one.
    void load(const std::string& saveRoot);
    // Notes that localPath (under the save folder) stands for url, in memory and on disk.
    void add(std::string_view localPath, std::string_view url);
    // The URL a local path under the save folder was saved for, if known.
    std::optional<std::string> urlOf(std::string_view localPath) const;
    // Notes the ETag a whole copy was saved with (empty: none), for the URL it was saved for.
    void setEntityTag(std::string_view localPath, std::string_view url, std::string_view tag);
    // The ETag of the copy at localPath when it was saved for url.
    std::optional<std::string> entityTagOf(std::string_view localPath, std::string_view url) const;

    // True when the index names no file: the save folder holds no earlier copy.
    bool empty() const;
    // Calls visit with each local path below the save folder and the URL it was saved for.
    void forEachEntry(const std::function<void(std::string_view name, std::string_view url)>& visit) const;

private:
    // The path below the save folder, or nothing for a path outside it.
    std::optional<std::string> relativeName(std::string_view localPath) const;
    // Appends a line; the lock is held.
    void write(std::string_view name, std::string_view url, std::optional<std::string_view> tag);

    mutable std::mutex m_lock;
    std::string m_root;
    std::ofstream m_out;
    std::map<std::string, CompactText, std::less<>> m_urls; // one per saved file
    std::map<std::string, CompactText, std::less<>> m_tags; // of the files saved with one
};

} // namespace vorrabine
