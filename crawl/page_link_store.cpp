/*
 * Keeps, for each saved copy below a save folder, the text of the links a scan found in it, with a
 * stamp of the file, so that a later crawl can replay them rather than scan again. load reads the
 * list file and, with spill, takes in the framed entries an earlier run left in the kept file.
 * keep and settle store each page's text either as a frame appended to the open kept file or in
 * memory, and linksOf gives it back only while the copy's current stamp matches. save rewrites the
 * whole list through a ".part" file and a rename, then removes the kept file. All shared state is
 * guarded by m_lock.
 */
#include "crawl/page_link_store.h"

#include "crawl/checksum.h"
#include "crawl/crawl_journal_entries.h"
#include "crawl/local_path.h"
#include "output/file_bytes.h"
#include "platform/descriptor_io.h"

#include <charconv>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

// The options number follows the tab; a list is used only when the whole first line matches.
constexpr std::string_view FirstLine = "vorrabine page links 1\t";

template <typename Number>
std::optional<Number> ReadNumber(std::string_view text)
{
    // Only a field that is entirely a number in range is accepted: "" and "12x" both give nothing.
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::string_view NextField(std::string_view& line)
{
    // Without a further tab, the rest of the line is the field and the line becomes empty, so any
    // later field reads as empty and fails.
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    return field;
}

// A name plainly below the folder: relative, without "." or ".." parts.
bool PlainName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // A trailing slash yields an empty last part, which is rejected with "." and "..".
    for (const std::filesystem::path& part : std::filesystem::path(name))
        if (part == "." || part == ".." || part.empty())
            return false;
    return true;
}

// "P<TAB>name<TAB>size<TAB>modified<TAB>changed<TAB>inode", the line without its "P<TAB>".
std::optional<std::pair<std::string, CopyStamp>> ReadPageLine(std::string_view line)
{
    std::optional<std::string> name = UnescapeLinkField(NextField(line));
    const auto size = ReadNumber<std::uint64_t>(NextField(line));
    const auto modified = ReadNumber<std::int64_t>(NextField(line));
    const auto changed = ReadNumber<std::int64_t>(NextField(line));
    // The inode takes the rest of the line, so a line with an extra field fails to parse.
    const auto inode = ReadNumber<std::uint64_t>(line);
    if (!name || !PlainName(*name) || !size || !modified || !changed || !inode)
        return std::nullopt;
    return std::make_pair(std::move(*name), CopyStamp{*size, *modified, *changed, *inode});
}

// "P<TAB>name<TAB>size<TAB>modified<TAB>changed<TAB>inode<LF>": the line that opens a page.
std::string PageLine(std::string_view name, const CopyStamp& s)
{
    // A name "a.html" with stamp {10, 1, 2, 3} gives "P\ta.html\t10\t1\t2\t3\n".
    return "P\t" + EscapeLinkField(name) + '\t' + std::to_string(s.size) + '\t' + std::to_string(s.modified) + '\t'
        + std::to_string(s.changed) + '\t' + std::to_string(s.inode) + '\n';
}

// Reads the first four bytes with the last as the most significant: 05 00 00 00 gives 5. The
// caller must supply at least four bytes.
std::uint32_t LittleEndian32(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

// Each frame opens with the payload length at offset 0 and its CRC-32 at offset 4, both inside
// these FrameBytes bytes.
constexpr std::size_t FrameBytes = journal_entry::FrameBytes;

std::int64_t Nanoseconds(const timespec& time)
{
    // tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<CopyStamp> StampOf(const std::string& path)
{
    struct stat st {};
    // Only a regular file gets a stamp; a missing path or a directory gives nothing, which callers
    // read as a copy that is not known.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return CopyStamp{static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim),
                     static_cast<std::uint64_t>(st.st_ino)};
}

std::map<std::string, std::pair<CopyStamp, std::string>, std::less<>> ReadPageLinkList(std::string_view text,
                                                                                       std::uint32_t options)
{
    std::map<std::string, std::pair<CopyStamp, std::string>, std::less<>> pages;
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || text.substr(0, FirstLine.size()) != FirstLine)
        return pages;
    const std::optional<std::uint32_t> kept =
        ReadNumber<std::uint32_t>(text.substr(FirstLine.size(), firstEnd - FirstLine.size()));
    // A list written for other options is dropped whole, since its links could differ.
    if (!kept || *kept != options)
        return pages;
    text.remove_prefix(firstEnd + 1);
    // Each page is its "P" line and the lines up to the next one.
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        // A last line without its newline is dropped.
        if (lineEnd == std::string_view::npos)
            break;
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd + 1);
        // Lines before the first "P" line, and those after a page line that failed to parse, are
        // skipped here.
        if (line.substr(0, 2) != "P\t")
            continue; // the rest of a page passed over
        std::size_t linksEnd = 0;
        // A page's links run up to the next line that starts with "P\t", or to the end of the
        // text.
        while (linksEnd < text.size() && text.substr(linksEnd, 2) != "P\t") {
            const std::size_t next = text.find('\n', linksEnd);
            linksEnd = next == std::string_view::npos ? text.size() : next + 1;
        }
        const std::string_view links = text.substr(0, linksEnd);
        text.remove_prefix(linksEnd);
        if (std::optional<std::pair<std::string, CopyStamp>> page = ReadPageLine(line.substr(2)))
            pages[std::move(page->first)] = {page->second, std::string(links)};
    }
    return pages;
}

std::vector<std::pair<std::string, std::pair<CopyStamp, std::string>>> ReadKeptPageLinks(std::string_view bytes,
                                                                                         std::uint32_t options)
{
    std::vector<std::pair<std::string, std::pair<CopyStamp, std::string>>> pages;
    const std::string firstLine = std::string(FirstLine) + std::to_string(options) + "\n";
    if (!bytes.starts_with(firstLine))
        return pages;
    bytes.remove_prefix(firstLine.size());
    while (bytes.size() >= FrameBytes) {
        const std::uint32_t length = LittleEndian32(bytes);
        // The subtraction cannot wrap, as the loop holds at least FrameBytes bytes; a length past
        // the end marks a torn last entry.
        if (length > bytes.size() - FrameBytes)
            break;
        const std::string_view payload = bytes.substr(FrameBytes, length);
        // The CRC covers the payload only, not the length in front of it.
        if (Crc32(payload) != LittleEndian32(bytes.substr(4)))
            break;
        bytes.remove_prefix(FrameBytes + length);
        const std::size_t lineEnd = payload.find('\n');
        // A payload that does not open with a full "P" line ends the reading, and later entries
        // are lost with it.
        if (lineEnd == std::string_view::npos || !payload.starts_with("P\t"))
            break;
        std::optional<std::pair<std::string, CopyStamp>> page = ReadPageLine(payload.substr(2, lineEnd - 2));
        // A bad page line inside a sound frame is skipped, and reading goes on.
        if (page)
            pages.emplace_back(std::move(page->first),
                               std::make_pair(page->second, std::string(payload.substr(lineEnd + 1))));
    }
    return pages;
}

PageLinkStore::~PageLinkStore()
{
    closeKeptFile();
}

void PageLinkStore::load(const std::string& saveRoot, std::uint32_t options, bool spill)
{
    std::lock_guard lock(m_lock);
    // A kept file left open by an earlier load is closed before its offsets could be misread.
    closeKeptFile();
    m_root = saveRoot;
    // Trailing slashes are stripped but "/" stays itself: "out//" becomes "out".
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    m_options = options;
    m_pages.clear();
    m_changed = false;
    m_replayed.store(0);
    m_rescanned.store(0);
    m_spill = spill && !m_root.empty();
    if (m_root.empty())
        return;
    const std::string path = m_root + "/" + std::string(FileName);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A list that is too large or cannot be read gives an empty store, never an error.
    if (!error && size <= MaxFileBytes) {
        std::ifstream in(path, std::ios::binary);
        std::string text(static_cast<std::size_t>(size), '\0');
        if (in.read(text.data(), static_cast<std::streamsize>(text.size())))
            for (auto& [name, page] : ReadPageLinkList(text, options))
                m_pages.emplace(name, Entry{page.first, std::move(page.second), std::nullopt, std::nullopt});
    }
    // The kept file is taken in after the list, so its entries replace those of the same name.
    if (m_spill)
        takeInKeptFile();
}

std::string PageLinkStore::firstLine() const
{
    return std::string(FirstLine) + std::to_string(m_options) + "\n";
}

void PageLinkStore::takeInKeptFile()
{
    const std::string path = m_root + "/" + std::string(KeptFileName);
    const std::optional<std::string> bytes = ReadFileCapped(path, MaxFileBytes);
    if (!bytes)
        return;
    // Written afresh beside the old file, which stays whole until the new one replaces it.
    const std::string fresh = path + ".new";
    // Without a fresh file, spill is off and the taken-in entries stay in memory.
    if (!openKeptFile(fresh))
        m_spill = false;
    for (auto& [name, page] : ReadKeptPageLinks(*bytes, m_options)) {
        auto [found, added] = m_pages.try_emplace(std::move(name));
        found->second = Entry{page.first, {}, std::nullopt, std::nullopt};
        // store appends the entry to the fresh file, which is now m_keptFd.
        store(found->first, found->second, std::move(page.second));
        // Marks the list as changed, so save writes these entries into it before the kept file is
        // removed.
        m_changed = true;
    }
    std::error_code error;
    if (m_keptFd >= 0)
        std::filesystem::rename(fresh, path, error);
}

bool PageLinkStore::openKeptFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // O_TRUNC empties any file left at this path, so offsets always count from the header written
    // here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string head = firstLine();
    // The header goes in first so the file is never without the line ReadKeptPageLinks expects.
    if (!WriteFully(fd, head)) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_keptFd = fd;
    // m_keptBytes is always the offset where the next frame will start.
    m_keptBytes = head.size();
    return true;
}

void PageLinkStore::closeKeptFile()
{
    if (m_keptFd >= 0)
        ::close(m_keptFd);
    m_keptFd = -1;
    m_keptBytes = 0;
}

void PageLinkStore::store(const std::string& name, Entry& entry, std::string text)
{
    // Without an open kept file, for example after a load that found none, the first store creates
    // one at the kept path.
    if (m_spill && m_keptFd < 0 && !openKeptFile(m_root + "/" + std::string(KeptFileName)))
        m_spill = false;
    if (m_spill) {
        const std::string line = PageLine(name, entry.stamp);
        // Framed as the journal's entries are.
        const std::string framed = FrameJournalEntry(line + text);
        if (WriteFully(m_keptFd, framed)) {
            // The text starts after the frame header and the P line: with m_keptBytes 100 and a
            // 30-byte P line it sits at 100 + FrameBytes + 30.
            entry.kept =
                std::make_pair(m_keptBytes + FrameBytes + line.size(), static_cast<std::uint32_t>(text.size()));
            m_keptBytes += framed.size();
            entry.text = std::string();
            return;
        }
        // Whatever the file holds stays readable; this run keeps the rest in memory.
        m_spill = false;
    }
    entry.kept.reset();
    entry.text = std::move(text);
    entry.text.shrink_to_fit();
}

std::optional<std::string> PageLinkStore::textOf(const Entry& entry) const
{
    if (!entry.kept)
        return entry.text;
    std::string text(entry.kept->second, '\0');
    // Reads at the stored offset; a failed read gives nothing, which callers treat as links not
    // known.
    if (!ReadFullyAt(m_keptFd, text.data(), text.size(), entry.kept->first))
        return std::nullopt;
    return text;
}

std::optional<PageLinks> PageLinkStore::linksOf(const std::string& localPath, CopyStamp* stampOut) const
{
    // relativeName takes m_lock itself, so it is called before the lock here and in every other
    // caller.
    const std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return std::nullopt;
    std::string text;
    CopyStamp stamp;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_pages.find(*name);
        if (found == m_pages.end())
            return std::nullopt;
        if (found->second.targets) // a copy is read once a run: this one was read already
            return std::nullopt;
        stamp = found->second.stamp;
        std::optional<std::string> kept = textOf(found->second);
        if (!kept)
            return std::nullopt;
        text = std::move(*kept);
    }
    // The stamp is checked outside the lock: a copy changed since its links were kept gives
    // nothing.
    if (StampOf(localPath) != stamp)
        return std::nullopt;
    if (stampOut)
        *stampOut = stamp;
    return ReadPageLinks(text);
}

void PageLinkStore::keep(const std::string& localPath, const PageLinks& links,
                         const std::optional<CopyStamp>& untouched)
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return;
    // A stamp from linksOf spares a stat of a copy that has not been opened since.
    const std::optional<CopyStamp> stamp = untouched ? untouched : StampOf(localPath);
    // Kept as text, which costs a fraction of the parsed form: a big site's pages all wait
    // here until the end of the crawl. Only the targets settling needs stay beside it.
    std::string text = WritePageLinks(links);
    text.shrink_to_fit();
    std::vector<LinkRecord*> targets;
    // Targets are collected in page order for written links only, the order in which settle walks
    // them; a target may be null.
    for (const FoundPageLink& link : links.links)
        if (link.written != FoundPageLink::Written::Nothing)
            targets.push_back(link.target);
    std::lock_guard lock(m_lock);
    // A copy that cannot be stamped has no known state, so its entry goes.
    if (!stamp) {
        m_pages.erase(*name);
        m_changed = true;
        return;
    }
    auto [found, added] = m_pages.try_emplace(std::move(*name));
    Entry& entry = found->second;
    // The links an update took from the list, of the same copy: the list needs no writing,
    // and the text it holds stays where it is.
    const bool same = !added && !entry.targets && !entry.kept && entry.stamp == *stamp && entry.text == text;
    // Targets are set even when nothing else changes, marking the copy as read in this run for
    // linksOf.
    entry.targets = std::move(targets);
    if (same)
        return;
    m_changed = true;
    entry.stamp = *stamp;
    store(found->first, entry, std::move(text));
}

void PageLinkStore::settle(const std::string& localPath,
                           const std::function<std::optional<std::uint32_t>(LinkRecord& target)>& fileHash)
{
    const std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return;
    const std::optional<CopyStamp> stamp = StampOf(localPath);
    std::lock_guard lock(m_lock);
    const auto found = m_pages.find(*name);
    if (found == m_pages.end())
        return;
    m_changed = true;
    Entry& entry = found->second;
    // An entry not kept in this run has no targets and so gets no text, and it is erased below.
    const std::optional<std::string> text = entry.targets ? textOf(entry) : std::nullopt;
    std::optional<PageLinks> links = text ? ReadPageLinks(*text) : std::nullopt;
    if (!stamp || !links) {
        m_pages.erase(found);
        return;
    }
    std::size_t next = 0;
    for (FoundPageLink& link : links->links) {
        if (link.written == FoundPageLink::Written::Nothing)
            continue;
        // A link that found no record in this run is not known well enough to keep.
        LinkRecord* target = next < entry.targets->size() ? (*entry.targets)[next++] : nullptr;
        if (!target) {
            m_pages.erase(found);
            return;
        }
        const std::optional<std::uint32_t> hash = fileHash(*target);
        // With no file hash the reference was written as the target's URL.
        link.written = hash ? FoundPageLink::Written::File : FoundPageLink::Written::Url;
        link.pathHash = hash.value_or(0);
    }
    // The entry is stamped with the copy as rewritten, so the next run's linksOf matches it.
    entry.stamp = *stamp;
    store(found->first, entry, WritePageLinks(*links));
}

void PageLinkStore::forget(std::string_view localPath)
{
    const std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return;
    std::lock_guard lock(m_lock);
    // Only an actual removal marks the list as changed.
    if (m_pages.erase(*name) != 0)
        m_changed = true;
}

bool PageLinkStore::save()
{
    std::lock_guard lock(m_lock);
    if (m_root.empty())
        return true;
    if (!m_changed) {
        // An unchanged list already holds everything, so the kept file can go.
        forgetKeptFile();
        return true;
    }
    const std::string path = m_root + "/" + std::string(FileName);
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << firstLine();
        for (const auto& [name, entry] : m_pages)
            if (const std::optional<std::string> text = textOf(entry))
                out << PageLine(name, entry.stamp) << *text;
        out.close();
        std::error_code error;
        // The stream is checked after close, so a failed final flush also counts as a failure.
        if (!out) {
            std::filesystem::remove(part, error);
            return false;
        }
        // The rename replaces the old list in one step, so the folder holds either the old list or
        // the new one whole.
        std::filesystem::rename(part, path, error);
        if (error) {
            std::filesystem::remove(part, error);
            return false;
        }
    }
    m_changed = false;
    forgetKeptFile();
    return true;
}

void PageLinkStore::forgetKeptFile()
{
    // The list holds it all now. The open file stays readable for this run's entries.
    std::error_code error;
    std::filesystem::remove(m_root + "/" + std::string(KeptFileName), error);
}

std::optional<std::string> PageLinkStore::relativeName(std::string_view localPath) const
{
    std::lock_guard lock(m_lock);
    // A path not below the root gives nothing, and each caller then does nothing.
    const std::optional<std::string_view> name = NameBelowRoot(m_root, localPath);
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

} // namespace vorrabine
