/*
 * Reads, edits and rewrites the save folder's list of copies that still hold live-site URLs. load
 * trims the root, parses the list text through ReadLiveLinkLines, and points each URL view at a
 * string held in m_urls so the views outlive that text. set replaces one copy's URLs and marks the
 * list changed. save writes the whole list to a ".new" file and renames it over the old one, or
 * removes the list when no copies remain. set and save do nothing until load has given a non-empty
 * root.
 */
#include "crawl/live_link_copies.h"

#include "crawl/local_path.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view NewListSuffix = ".new";

bool fitsOnALine(std::string_view text)
{
    return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos;
}

} // namespace

LiveLinkCopies::Map ReadLiveLinkLines(std::string_view text)
{
    LiveLinkCopies::Map copies;
    while (!text.empty()) {
        // On a last line without "\n", find gives npos and min clamps it to the size, so the rest
        // of the text is the line and the next line's min empties text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t tab = line.find('\t');
        // Skips lines with no tab, an empty path (tab at 0) or an empty URL; in "a\tb\tc" the URL
        // "b\tc" is then refused by fitsOnALine.
        if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size())
            continue;
        const std::string_view path = line.substr(0, tab);
        if (!IsPlainRelativePath(path))
            continue;
        const std::string_view url = line.substr(tab + 1);
        if (!fitsOnALine(url))
            continue;
        // Repeated pairs collapse into one entry. The URLs are views into text, so the caller must
        // keep text alive; load re-points them through kept.
        std::vector<std::string_view>& urls = copies[std::string(path)];
        if (std::find(urls.begin(), urls.end(), url) == urls.end())
            urls.push_back(url);
    }
    return copies;
}

std::string_view LiveLinkCopies::kept(std::string_view url)
{
    auto found = m_urls.find(url);
    // m_urls is a std::set, whose strings stay in place when others are inserted, so the returned
    // view lasts until load clears it.
    if (found == m_urls.end())
        found = m_urls.emplace(url).first;
    return *found;
}

void LiveLinkCopies::load(const std::string& saveRoot)
{
    m_root = saveRoot;
    // "/s//" becomes "/s", while a root of "/" alone is kept.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    m_copies.clear();
    m_urls.clear();
    m_changed = false;
    if (m_root.empty())
        return;
    std::ifstream in(m_root + "/" + std::string(FileName), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto& [path, urls] : ReadLiveLinkLines(text)) {
        for (std::string_view& url : urls)
            url = kept(url);
        m_copies.emplace(m_root + "/" + path, std::move(urls));
    }
}

void LiveLinkCopies::set(std::string_view localPath, std::vector<std::string> urls)
{
    // Only paths strictly below the root are taken: under "/s", "/s/a" passes, while "/sx/a" and
    // "/s/" do not.
    if (m_root.empty() || localPath.size() <= m_root.size() + 1 || localPath.substr(0, m_root.size()) != m_root
        || localPath[m_root.size()] != '/')
        return;
    urls.erase(std::remove_if(urls.begin(), urls.end(), [](const std::string& url) { return !fitsOnALine(url); }),
               urls.end());
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    const auto found = m_copies.find(localPath);
    // No URLs removes the entry before the path itself is checked.
    if (urls.empty()) {
        if (found != m_copies.end()) {
            m_copies.erase(found);
            m_changed = true;
        }
        return;
    }
    if (!fitsOnALine(localPath))
        return;
    // An unchanged list leaves m_changed alone, so save has nothing to write.
    if (found != m_copies.end() && std::equal(found->second.begin(), found->second.end(), urls.begin(), urls.end()))
        return;
    std::vector<std::string_view> views;
    views.reserve(urls.size());
    for (const std::string& url : urls)
        views.push_back(kept(url));
    if (found != m_copies.end())
        found->second = std::move(views);
    else
        m_copies.emplace(std::string(localPath), std::move(views));
    m_changed = true;
}

bool LiveLinkCopies::save()
{
    if (!m_changed || m_root.empty())
        return true;
    const std::string path = m_root + "/" + std::string(FileName);
    const std::string newPath = path + std::string(NewListSuffix);
    std::error_code error;
    if (m_copies.empty()) {
        fs::remove(path, error);
        if (error)
            return false;
        m_changed = false;
        return true;
    }
    {
        // The list is written beside the old one, so a failed write leaves the old list whole.
        std::ofstream out(newPath, std::ios::binary | std::ios::trunc);
        for (const auto& [copy, urls] : m_copies)
            for (const std::string_view url : urls)
                out << std::string_view(copy).substr(m_root.size() + 1) << '\t' << url << '\n';
        out.close();
        if (!out) {
            fs::remove(newPath, error);
            return false;
        }
    }
    fs::rename(newPath, path, error);
    if (error) {
        fs::remove(newPath, error);
        return false;
    }
    m_changed = false;
    return true;
}

} // namespace vorrabine
