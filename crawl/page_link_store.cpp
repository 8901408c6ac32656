#include "crawl/page_link_store.h"

#include "crawl/local_path.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace vorrabine {
namespace {

constexpr std::string_view FirstLine = "vorrabine page links 1\t";

template <typename Number>
std::optional<Number> ReadNumber(std::string_view text)
{
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::string_view NextField(std::string_view& line)
{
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
    const auto inode = ReadNumber<std::uint64_t>(line);
    if (!name || !PlainName(*name) || !size || !modified || !changed || !inode)
        return std::nullopt;
    return std::make_pair(std::move(*name), CopyStamp{*size, *modified, *changed, *inode});
}

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<CopyStamp> StampOf(const std::string& path)
{
    struct stat st {};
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
    if (!kept || *kept != options)
        return pages;
    text.remove_prefix(firstEnd + 1);
    // Each page is its "P" line and the lines up to the next one.
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos)
            break;
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd + 1);
        if (line.substr(0, 2) != "P\t")
            continue; // the rest of a page passed over
        std::size_t linksEnd = 0;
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

void PageLinkStore::load(const std::string& saveRoot, std::uint32_t options)
{
    std::lock_guard lock(m_lock);
    m_root = saveRoot;
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    m_options = options;
    m_pages.clear();
    m_changed = false;
    m_replayed.store(0);
    m_rescanned.store(0);
    if (m_root.empty())
        return;
    const std::string path = m_root + "/" + std::string(FileName);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MaxFileBytes)
        return;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return;
    for (auto& [name, page] : ReadPageLinkList(text, options))
        m_pages.emplace(name, Entry{page.first, std::move(page.second), std::nullopt});
}

std::optional<PageLinks> PageLinkStore::linksOf(const std::string& localPath, CopyStamp* stampOut) const
{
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
        text = found->second.text;
    }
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
    const std::optional<CopyStamp> stamp = untouched ? untouched : StampOf(localPath);
    // Kept as text, which costs a fraction of the parsed form: a big site's pages all wait
    // here until the end of the crawl. Only the targets settling needs stay beside it.
    std::string text = WritePageLinks(links);
    text.shrink_to_fit();
    std::vector<LinkRecord*> targets;
    for (const FoundPageLink& link : links.links)
        if (link.written != FoundPageLink::Written::Nothing)
            targets.push_back(link.target);
    std::lock_guard lock(m_lock);
    if (!stamp) {
        m_pages.erase(*name);
        m_changed = true;
        return;
    }
    Entry& entry = m_pages[std::move(*name)];
    // The links an update took from the list, of the same copy: the list needs no writing.
    if (entry.stamp != *stamp || entry.targets || entry.text != text)
        m_changed = true;
    entry.stamp = *stamp;
    entry.text = std::move(text);
    entry.targets = std::move(targets);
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
    std::optional<PageLinks> links = entry.targets ? ReadPageLinks(entry.text) : std::nullopt;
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
        link.written = hash ? FoundPageLink::Written::File : FoundPageLink::Written::Url;
        link.pathHash = hash.value_or(0);
    }
    entry.stamp = *stamp;
    entry.text = WritePageLinks(*links);
    entry.text.shrink_to_fit();
}

void PageLinkStore::forget(std::string_view localPath)
{
    const std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return;
    std::lock_guard lock(m_lock);
    if (m_pages.erase(*name) != 0)
        m_changed = true;
}

bool PageLinkStore::save()
{
    std::lock_guard lock(m_lock);
    if (!m_changed || m_root.empty())
        return true;
    const std::string path = m_root + "/" + std::string(FileName);
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << FirstLine << m_options << '\n';
        for (const auto& [name, entry] : m_pages) {
            const CopyStamp& s = entry.stamp;
            out << "P\t" << EscapeLinkField(name) << '\t' << s.size << '\t' << s.modified << '\t' << s.changed << '\t'
                << s.inode << '\n'
                << entry.text;
        }
        out.close();
        std::error_code error;
        if (!out) {
            std::filesystem::remove(part, error);
            return false;
        }
        std::filesystem::rename(part, path, error);
        if (error) {
            std::filesystem::remove(part, error);
            return false;
        }
    }
    m_changed = false;
    return true;
}

std::optional<std::string> PageLinkStore::relativeName(std::string_view localPath) const
{
    std::lock_guard lock(m_lock);
    const std::optional<std::string_view> name = NameBelowRoot(m_root, localPath);
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

} // namespace vorrabine
