/*
 * Keeps the set of partial copies of one save folder in m_partial and mirrors it in an append-only
 * journal file under m_root. load reads the journal with ReadPartialJournal and then rewrites it
 * through compactLocked, one "+" line per entry, or removes it when nothing is partial. begin and
 * end first append a line to the journal and then change the map; the descriptor is opened on the
 * first append. Every public method takes m_lock, but relativeName takes it on its own, so callers
 * must call it before they lock, because std::mutex is not recursive.
 */
#include "crawl/partial_copies.h"

#include "crawl/local_path.h"
#include "platform/descriptor_io.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

bool fitsOnALine(std::string_view text)
{
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

} // namespace

std::map<std::string, std::string, std::less<>> ReadPartialJournal(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> partial;
    while (!text.empty()) {
        // When the rest has no '\n', find gives npos and the minimum takes the whole rest as the
        // last line.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // A line ending in '\r' is passed over, so a journal with CRLF line ends yields nothing;
        // "+" or "-" alone is passed over as well.
        if (line.size() < 2 || (line.front() != '+' && line.front() != '-') || line.back() == '\r')
            continue;
        const char mark = line.front();
        line.remove_prefix(1);
        if (mark == '-') {
            // A "-" line whose path holds a tab is passed over and erases nothing.
            if (fitsOnALine(line) && IsPlainRelativePath(line))
                partial.erase(std::string(line));
            continue;
        }
        const std::size_t tab = line.find('\t');
        const std::string_view path = line.substr(0, tab);
        // "+a/b.html" with no tab gives path "a/b.html" and an empty version.
        const std::string_view version = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        if (!IsPlainRelativePath(path) || !fitsOnALine(path) || !fitsOnALine(version))
            continue;
        // A later "+" line for the same path replaces the version, so the last line wins.
        partial[std::string(path)] = std::string(version);
    }
    return partial;
}

PartialCopies::~PartialCopies()
{
    closeJournal();
}

void PartialCopies::closeJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void PartialCopies::load(const std::string& saveRoot)
{
    std::lock_guard lock(m_lock);
    closeJournal();
    m_partial.clear();
    m_root = saveRoot;
    // "/save//" becomes "/save", while "/" alone is kept as it is.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    if (m_root.empty())
        return;
    const std::string path = m_root + "/" + std::string(FileName);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        // A missing or unreadable journal leaves the map empty and writes nothing.
        if (!in)
            return;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    m_partial = ReadPartialJournal(text);
    compactLocked(text);
}

void PartialCopies::compact()
{
    std::lock_guard lock(m_lock);
    // m_fd is opened only by append, so with no line appended since load the journal has gained
    // nothing.
    if (m_root.empty() || m_fd < 0)
        return;
    // The descriptor is closed first, so the next append reopens the rewritten file rather than
    // the one the rename replaces.
    closeJournal();
    std::string text;
    std::ifstream in(m_root + "/" + std::string(FileName), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    compactLocked(text);
}

void PartialCopies::compactLocked(const std::string& text)
{
    // The journal only grows while a crawl runs: what is still partial is all it needs.
    const std::string path = m_root + "/" + std::string(FileName);
    std::error_code error;
    if (m_partial.empty()) {
        fs::remove(path, error);
        return;
    }
    std::string compact;
    for (const auto& [name, version] : m_partial)
        compact.append("+").append(name).append("\t").append(version).append("\n");
    // An identical journal is not written again.
    if (compact == text)
        return;
    // The new text goes to a side file and is then renamed over the journal, so a crash leaves one
    // whole journal or the other.
    const std::string newPath = path + ".new";
    {
        std::ofstream out(newPath, std::ios::binary | std::ios::trunc);
        out << compact;
        if (!out)
            return;
    }
    fs::rename(newPath, path, error);
    if (error)
        fs::remove(newPath, error);
}

void PartialCopies::append(const std::string& line)
{
    if (m_fd < 0) {
        std::error_code error;
        // The save folder may not exist yet when the first copy begins.
        fs::create_directories(m_root, error);
        const std::string path = m_root + "/" + std::string(FileName);
        // O_APPEND makes each write land at the current end of the file.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return;
    }
    (void)WriteFully(m_fd, line);
}

void PartialCopies::begin(std::string_view localPath, std::string_view version)
{
    std::optional<std::string> name = relativeName(localPath);
    // A name holding a tab or line break could not be journaled, so its copy is not tracked.
    if (!name || !fitsOnALine(*name))
        return;
    // A version with a line break is kept as empty rather than splitting the line.
    const std::string kept = fitsOnALine(version) ? std::string(version) : std::string();
    std::lock_guard lock(m_lock);
    if (m_root.empty())
        return;
    const auto found = m_partial.find(*name);
    // When the same version is already recorded, no duplicate line is written.
    if (found != m_partial.end() && found->second == kept)
        return;
    // The line goes to the journal before the map changes, ahead of the first byte of the body.
    append("+" + *name + "\t" + kept + "\n");
    m_partial[*name] = kept;
}

void PartialCopies::end(std::string_view localPath)
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return;
    std::lock_guard lock(m_lock);
    const auto found = m_partial.find(*name);
    // A copy that was never partial writes no "-" line.
    if (found == m_partial.end())
        return;
    m_partial.erase(found);
    append("-" + *name + "\n");
}

std::optional<std::string> PartialCopies::versionOf(std::string_view localPath) const
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return std::nullopt;
    std::lock_guard lock(m_lock);
    const auto found = m_partial.find(*name);
    if (found == m_partial.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> PartialCopies::relativeName(std::string_view localPath) const
{
    std::lock_guard lock(m_lock);
    const std::optional<std::string_view> name = NameBelowRoot(m_root, localPath);
    if (!name || !IsPlainRelativePath(*name))
        return std::nullopt;
    return std::string(*name);
}

} // namespace vorrabine
