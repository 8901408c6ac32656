#include "crawl/redirect_stubs.h"

#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "crawl/page_link_sink.h"
#include "crawl/relative_reference.h"
#include "crawl/save_folder_memory.h"
#include "output/html_text.h"
#include "platform/descriptor_io.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

// A page that forwards a browser to the saved page, with a plain link for one that does
// not follow the refresh. The refresh target is quoted, so that a crawl reading the page
// back takes the name alone (the reference never holds a quote of its own).
std::string forwardingPage(const std::string& reference)
{
    const std::string target = HtmlEscaped(reference);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"refresh\" content=\"0; url='"
        + target + "'\"><title>" + target + "</title></head>\n<body><a href=\"" + target + "\">" + target
        + "</a></body></html>\n";
}

// Created only when nothing is there: O_EXCL never replaces a file, and never follows a
// symbolic link planted at the name.
bool createNewFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteFully(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteRedirectStub(const std::string& aliasPath, const LinkRecord& destination)
{
    const std::string target = destination.localPath();
    if (aliasPath.empty() || target.empty() || aliasPath == target)
        return false;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(target, error)))
        return false;
    if (fs::symlink_status(aliasPath, error).type() != fs::file_type::not_found)
        return false;
    const fs::path folder = fs::path(aliasPath).parent_path();
    fs::create_directories(folder, error);
    if (error)
        return false;
    bool made = false;
    if (destination.kind() == LinkKind::Html) {
        made = createNewFile(aliasPath, forwardingPage(EscapeReference(RelativeReference(aliasPath, target))));
    } else {
        fs::create_hard_link(target, aliasPath, error);
        made = !error || (fs::copy_file(target, aliasPath, fs::copy_options::none, error) && !error);
    }
    if (made && destination.context().folders)
        destination.context().folders->made(aliasPath);
    return made;
}

void RedirectStubs::addAlias(LinkRecord& record, std::string aliasPath)
{
    if (aliasPath.empty() || aliasPath == record.localPath())
        return;
    {
        const std::lock_guard lock(m_lock);
        Entry& entry = m_entries[&record];
        if (!entry.completed && record.state() != LinkState::Complete) {
            entry.aliases.push_back(std::move(aliasPath));
            return;
        }
        entry.completed = true;
    }
    (void)WriteRedirectStub(aliasPath, record);
}

void RedirectStubs::recordCompleted(LinkRecord& record)
{
    std::vector<std::string> aliases;
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_entries.find(&record);
        if (found == m_entries.end())
            return;
        found->second.completed = true;
        aliases.swap(found->second.aliases);
    }
    for (const std::string& alias : aliases)
        (void)WriteRedirectStub(alias, record);
}

void RedirectStubs::clear()
{
    const std::lock_guard lock(m_lock);
    m_entries.clear();
}

} // namespace vorrabine
