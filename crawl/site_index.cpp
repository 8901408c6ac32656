#include "crawl/site_index.h"

#include <filesystem>

namespace vorrabine {
namespace {

// A line break or tab would split a line or its two fields: such a name is not indexed.
bool fitsOnALine(std::string_view text)
{
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

} // namespace

void SiteIndex::load(const std::string& saveRoot)
{
    std::lock_guard lock(m_lock);
    m_root = saveRoot;
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    m_urls.clear();
    if (m_out.is_open())
        m_out.close();
    std::ifstream in(m_root + "/" + std::string(FileName), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
            continue;
        m_urls[line.substr(0, tab)].assign(std::string_view(line).substr(tab + 1));
    }
}

void SiteIndex::add(std::string_view localPath, std::string_view url)
{
    std::optional<std::string> name = relativeName(localPath);
    if (!name || url.empty() || !fitsOnALine(*name) || !fitsOnALine(url))
        return;
    std::lock_guard lock(m_lock);
    if (m_root.empty())
        return;
    const auto found = m_urls.find(*name);
    if (found != m_urls.end() && found->second.view() == url)
        return;
    if (!m_out.is_open()) {
        std::error_code error;
        std::filesystem::create_directories(m_root, error);
        m_out.open(m_root + "/" + std::string(FileName), std::ios::binary | std::ios::app);
    }
    m_out << *name << '\t' << url << '\n';
    m_out.flush();
    m_urls[*name].assign(url);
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
    std::lock_guard lock(m_lock);
    if (m_root.empty() || localPath.size() <= m_root.size() + 1 || localPath.substr(0, m_root.size()) != m_root
        || localPath[m_root.size()] != '/')
        return std::nullopt;
    return std::string(localPath.substr(m_root.size() + 1));
}

} // namespace vorrabine
