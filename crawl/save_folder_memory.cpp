/*
 * Remembers, under one lock, what is known about each folder of the save folder. Each folder is
 * looked at on the disk once, on first use, and is recorded as existing, as missing, or neither
 * when the look fails for another reason. After that, presence answers from the recorded file
 * names: Present when the name is recorded, Absent when the folder was missing, Unknown otherwise.
 * made and removed keep the names current. makeFolderFor creates a folder only until it is known
 * to exist.
 */
#include "crawl/save_folder_memory.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace vorrabine {
namespace {

// "/save/host/a/page.html" -> "/save/host/a" and "page.html".
std::pair<std::string_view, std::string_view> splitPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // A bare name has an empty folder, which folderOf looks at on the disk as ".".
    if (slash == std::string_view::npos)
        return {std::string_view(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

void SaveFolderMemory::clear()
{
    const std::lock_guard lock(m_lock);
    m_folders.clear();
    m_lookedAt = 0;
}

// The caller must already hold m_lock: every public method takes it before calling here.
SaveFolderMemory::Folder& SaveFolderMemory::folderOf(std::string_view folder)
{
    auto found = m_folders.find(std::string(folder));
    if (found != m_folders.end())
        return found->second;
    // Only a miss is counted, so m_lookedAt equals the number of folders looked at on the disk
    // since clear.
    ++m_lookedAt;
    Folder state;
    struct stat info {};
    const std::string name = folder.empty() ? std::string(".") : std::string(folder);
    if (::stat(name.c_str(), &info) == 0)
        state.exists = true;
    else
        state.fresh = errno == ENOENT || errno == ENOTDIR;
    // References to unordered_map elements survive a rehash, so callers may keep this reference
    // while the lock is held.
    return m_folders.emplace(std::string(folder), std::move(state)).first->second;
}

SaveFolderMemory::Presence SaveFolderMemory::presence(const std::string& path)
{
    const auto [folder, name] = splitPath(path);
    const std::lock_guard lock(m_lock);
    const Folder& state = folderOf(folder);
    if (state.files.count(std::string(name)) != 0)
        return Presence::Present;
    return state.fresh ? Presence::Absent : Presence::Unknown;
}

bool SaveFolderMemory::makeFolderFor(const std::string& path, std::error_code& error)
{
    const std::string_view folder = splitPath(path).first;
    const std::lock_guard lock(m_lock);
    Folder& state = folderOf(folder);
    if (state.exists)
        return true;
    std::filesystem::create_directories(std::string(folder), error);
    // A failure leaves exists false, so the next call tries to create the folder again.
    state.exists = !error;
    return state.exists;
}

void SaveFolderMemory::made(const std::string& path)
{
    const auto [folder, name] = splitPath(path);
    const std::lock_guard lock(m_lock);
    Folder& state = folderOf(folder);
    // A file was made in the folder, so the folder exists whatever was recorded before.
    state.exists = true;
    state.files.emplace(name);
}

void SaveFolderMemory::removed(const std::string& path)
{
    const auto [folder, name] = splitPath(path);
    const std::lock_guard lock(m_lock);
    // A folder never looked at is not looked at now; there is simply no name to erase.
    auto found = m_folders.find(std::string(folder));
    if (found != m_folders.end())
        found->second.files.erase(std::string(name));
}

std::size_t SaveFolderMemory::foldersLookedAt() const
{
    const std::lock_guard lock(m_lock);
    return m_lookedAt;
}

} // namespace vorrabine
