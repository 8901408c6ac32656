#pragma once

#include "crawl/page_links.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// Which state of a file its links were taken from: any write to the file, a change of its
// times included, gives it another stamp (the change time moves).
struct CopyStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0;  // nanoseconds
    std::uint64_t inode = 0;

    bool operator==(const CopyStamp&) const = default;
    // The modification time in whole seconds, rounded down as the file system's are.
    std::int64_t modifiedSeconds() const
    {
        constexpr std::int64_t PerSecond = 1'000'000'000;
        return modified >= 0 ? modified / PerSecond : -((-modified + PerSecond - 1) / PerSecond);
    }
};

// The stamp of a file as it is now, or nothing when it cannot be read.
std::optional<CopyStamp> StampOf(const std::string& path);

// The links of the saved pages and style sheets of a save folder, kept beside the sites in
// "vorrabine_page_links.txt", so that an update crawl that is told a page has not changed
// takes its links from here instead of reading and scanning its copy again. A page's links
// count only while its copy is the very file they were taken from (see CopyStamp), and the
// whole list only for the scanning options it was written with. The file is outside input:
// a damaged one costs a scan, never more; its names are only ever compared with names of
// files the crawl itself works out.
//
//   vorrabine page links 1<TAB>3
//   P<TAB>127.0.0.1+8080/index.html<TAB>12755<TAB>1797531756430771000<TAB>1797531756430771000<TAB>393219
//   T<TAB>Start page
//   L<TAB>0<TAB>F3a9c01d2<TAB>a.html
class PageLinkStore {
public:
    static constexpr std::string_view FileName = "vorrabine_page_links.txt";
    // Lists past this size are not read: a save folder's pages need far less.
    static constexpr std::uint64_t MaxFileBytes = 512ull * 1024 * 1024;

    // The links kept in a run go into this file below the save root as they come, rather
    // than waiting in memory for the list to be written at the end: a crawl of a million
    // pages would hold a few hundred megabytes of them. A crawl that dies leaves the file,
    // and the next one takes its links in. Each entry: its length (4 bytes, little end
    // first), its CRC-32 and a page as the list holds it.
    static constexpr std::string_view KeptFileName = "vorrabine_state/page_links_kept";
    ~PageLinkStore();

    // Reads the list of a save folder kept for the same scanning options; any other list,
    // or none, is an empty one. With spill, links kept from here on go into the kept file,
    // and what an earlier run left there is taken in.
    void load(const std::string& saveRoot, std::uint32_t options, bool spill = false);
    // The links of the copy at localPath, when they were taken from it as it is now;
    // stampOut, when given, gets the copy's stamp.
    std::optional<PageLinks> linksOf(const std::string& localPath, CopyStamp* stampOut = nullptr) const;
    // Keeps the links of the copy at localPath as it is now, after a scan of it or after
    // they were taken from here. untouched: the stamp linksOf gave, when the copy has not
    // been opened since, so that it need not be looked at again.
    void keep(const std::string& localPath, const PageLinks& links,
              const std::optional<CopyStamp>& untouched = std::nullopt);
    // The copy at localPath has been written again with each noted reference in its final
    // form: the file of its target (fileHash gives ReferencePathHash of its local path) or,
    // when fileHash gives nothing, its URL. Links kept in this run follow; others are
    // forgotten, the copy being no longer the one they were found in.
    void settle(const std::string& localPath,
                const std::function<std::optional<std::uint32_t>(LinkRecord& target)>& fileHash);
    // The copy at localPath has been written again: its links are no longer known.
    void forget(std::string_view localPath);
    // Writes the list when it changed: whole, beside the old one, then renamed over it.
    // False when it could not be written.
    [[nodiscard]] bool save();

    // How many pages took their links from the list, and how many copies were scanned
    // again for them, since the last load.
    std::size_t pagesReplayed() const { return m_replayed.load(); }
    std::size_t copiesRescanned() const { return m_rescanned.load(); }
    void countReplayed() { ++m_replayed; }
    void countRescanned() { ++m_rescanned; }

private:
    struct Entry {
        CopyStamp stamp;
        std::string text; // the links in their text form: parsed only when it is used
        // Kept in this run: the target of each link the copy holds a reference for, in page
        // order, which settling asks for its file.
        std::optional<std::vector<LinkRecord*>> targets;
        // In the kept file instead of text: where its links start, and their length.
        std::optional<std::pair<std::uint64_t, std::uint32_t>> kept;
    };

    std::optional<std::string> relativeName(std::string_view localPath) const;
    // Under m_lock: the text of an entry, from the kept file when it is there.
    std::optional<std::string> textOf(const Entry& entry) const;
    // Under m_lock: puts the entry's links into the kept file, or into memory when there
    // is none.
    void store(const std::string& name, Entry& entry, std::string text);
    // Under m_lock: takes in what an earlier run left in the kept file and starts it afresh.
    void takeInKeptFile();
    // Under m_lock: a fresh kept file at path, open for this run.
    bool openKeptFile(const std::string& path);
    void closeKeptFile();
    // Under m_lock: removes the kept file once the list holds what it held.
    void forgetKeptFile();
    std::string firstLine() const;

    mutable std::mutex m_lock;
    std::string m_root;
    std::uint32_t m_options = 0;
    std::map<std::string, Entry, std::less<>> m_pages;
    bool m_changed = false;
    bool m_spill = false;
    int m_keptFd = -1;
    std::uint64_t m_keptBytes = 0;
    std::atomic<std::size_t> m_replayed{0};
    std::atomic<std::size_t> m_rescanned{0};
};

// The lines of a list as a save folder holds it, for the scanning options asked: each
// page's name below the folder with its stamp and the text of its links. A list for other
// options, or with another first line, gives nothing; a damaged page entry is passed over.
std::map<std::string, std::pair<CopyStamp, std::string>, std::less<>> ReadPageLinkList(std::string_view text,
                                                                                       std::uint32_t options);

// The pages of a kept file written for the options asked, in the order they were kept,
// each with its stamp and the text of its links. A file for other options gives nothing; a
// torn or damaged entry ends it (a crash in the middle of a write).
std::vector<std::pair<std::string, std::pair<CopyStamp, std::string>>> ReadKeptPageLinks(std::string_view bytes,
                                                                                         std::uint32_t options);

} // namespace vorrabine
