/*
 * Keeps two in-memory maps, name to URL and name to entity tag, mirrored by an append-only text
 * file where a later line overrides an earlier one. load replays the file into the maps, add and
 * setEntityTag append a line only when the held state would change, and urlOf and entityTagOf read
 * the maps. One mutex guards the maps, the root and the file.
 */
#include "crawl/site_index.h"

#include "crawl/local_path.h"

#include <filesystem>

namespace vorrabine {
namespace {

// A line break or tab would split a line or its two fields: such a name is not indexed.
bool fitsOnALine(std::string_view text)
{
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

} // namespace

std::optional<IndexLine> ReadIndexLine(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0)
        return std::nullopt;
    IndexLine read{line.substr(0, tab), line.substr(tab + 1), {}};
    if (const std::size_t tagTab = read.url.find('\t'); tagTab != std::string_view::npos) {
        read.tag = read.url.substr(tagTab + 1);
        read.url = read.url.substr(0, tagTab);
    }
    if (read.url.empty() || read.tag.find('\t') != std::string_view::npos)
        return std::nullopt;
    return read;
}

void SiteIndex::load(const std::string& saveRoot)
{
    std::lock_guard lock(m_lock);
    m_root = saveRoot;
    // Trailing slashes go so names join as root + "/" + name, but a lone "/" is kept.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    m_urls.clear();
    m_tags.clear();
    // Closing the writer makes write reopen it on the new root's file.
    if (m_out.is_open())
        m_out.close();
    std::ifstream in(m_root + "/" + std::string(FileName), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::optional<IndexLine> read = ReadIndexLine(line);
        if (!read)
            continue;
        // A line without a tag names a new owner: an earlier owner's tag is not its own.
        if (read->tag.empty()) {
            if (const auto held = m_tags.find(read->name); held != m_tags.end())
                m_tags.erase(held);
        } else
            m_tags[std::string(read->name)].assign(read->tag);
        m_urls[std::string(read->name)].assign(read->url);
    }
}

bool SiteIndex::empty() const
{
    std::lock_guard lock(m_lock);
    return m_urls.empty();
}

void SiteIndex::forEachEntry(const std::function<void(std::string_view name, std::string_view url)>& visit) const
{
    std::lock_guard lock(m_lock);
    for (const auto& [name, url] : m_urls)
        visit(name, url.view());
}

void SiteIndex::add(std::string_view localPath, std::string_view url)
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name || url.empty() || !fitsOnALine(*name) || !fitsOnALine(url))
        return;
    std::lock_guard lock(m_lock);
    // Before load has set a root nothing is recorded.
    if (m_root.empty())
        return;
    const auto found = m_urls.find(*name);
    // An unchanged URL appends no line, so repeated crawls do not grow the file.
    if (found != m_urls.end() && found->second.view() == url)
        return;
    // The line has no tag, so a later load drops the name's tag too, as the erase below does here.
    write(*name, url, std::nullopt);
    m_urls[*name].assign(url);
    m_tags.erase(*name);
}

void SiteIndex::setEntityTag(std::string_view localPath, std::string_view url, std::string_view tag)
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name || url.empty() || !fitsOnALine(*name) || !fitsOnALine(url) || !fitsOnALine(tag))
        return;
    std::lock_guard lock(m_lock);
    if (m_root.empty())
        return;
    const auto owner = m_urls.find(*name);
    const auto held = m_tags.find(*name);
    const bool sameOwner = owner != m_urls.end() && owner->second.view() == url;
    // Nothing is written when URL and tag already match; an empty tag matches a name holding none.
    if (sameOwner && (held == m_tags.end() ? tag.empty() : held->second.view() == tag))
        return;
    write(*name, url, tag);
    m_urls[*name].assign(url);
    if (tag.empty())
        m_tags.erase(*name);
    else
        m_tags[*name].assign(tag);
}

std::optional<std::string> SiteIndex::entityTagOf(std::string_view localPath, std::string_view url) const
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return std::nullopt;
    std::lock_guard lock(m_lock);
    const auto owner = m_urls.find(*name);
    const auto tag = m_tags.find(*name);
    // A tag counts only for the URL it was saved with: a name that now stands for another URL
    // answers nothing.
    if (owner == m_urls.end() || owner->second.view() != url || tag == m_tags.end())
        return std::nullopt;
    return tag->second.str();
}

void SiteIndex::write(std::string_view name, std::string_view url, std::optional<std::string_view> tag)
{
    if (!m_out.is_open()) {
        std::error_code error;
        // Errors are not checked; if the open fails, writes to the stream do nothing and only the
        // maps hold the entry.
        std::filesystem::create_directories(m_root, error);
        m_out.open(m_root + "/" + std::string(FileName), std::ios::binary | std::ios::app);
    }
    m_out << name << '\t' << url;
    if (tag)
        m_out << '\t' << *tag;
    m_out << '\n';
    // Each line is flushed so the file stays current if the process ends early.
    m_out.flush();
}

std::optional<std::string> SiteIndex::urlOf(std::string_view localPath) const
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name)
        return std::nullopt;
    std::lock_guard lock(m_lock);
    const auto found = m_urls.find(*name);
    if (found == m_urls.end())
        return std::nullopt;
    return found->second.str();
}

std::optional<std::string> SiteIndex::relativeName(std::string_view localPath) const
{
    // The lock is released before callers take it again, since std::mutex is not recursive.
    std::lock_guard lock(m_lock);
    const std::optional<std::string_view> name = NameBelowRoot(m_root, localPath);
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

} // namespace vorrabine
