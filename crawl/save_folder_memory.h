#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace vorrabine {

// What a crawl knows about the folders of its save folder, so that a link to an object
// that was never saved costs no look at the disk. A folder is looked at once: one that did
// not exist then holds only the files this crawl made in it since, and those are known
// here without asking the disk. A folder that existed already holds copies of earlier
// crawls: of those only the files this crawl has opened are known here, the disk tells
// about the others. Whatever writes or removes a copy in a site
// folder during a crawl tells this memory; it is forgotten when the next crawl starts.
// Workers share one memory: every call takes its lock.
class SaveFolderMemory {
public:
    enum class Presence {
        Absent,  // the file is surely not there
        Present, // this crawl made or opened the file and has not removed it
        Unknown, // only the disk can tell
    };

    // Forgets every folder: between crawls anything may have changed on the disk.
    void clear();

    Presence presence(const std::string& path);
    // Whether the folder a file goes in was made by this crawl or is known to be there;
    // false (with the system's reason) when it could not be made. Makes it only once.
    [[nodiscard]] bool makeFolderFor(const std::string& path, std::error_code& error);

    // A file was made or opened at path, or removed from it.
    void made(const std::string& path);
    void removed(const std::string& path);

    // How often the disk was asked about a folder since the last clear: once per folder.
    std::size_t foldersLookedAt() const;

private:
    struct Folder {
        bool fresh = false; // missing when first looked at: holds only the files made since
        bool exists = false;
        std::unordered_set<std::string> files; // names made or opened by this crawl
    };

    Folder& folderOf(std::string_view folder);

    mutable std::mutex m_lock;
    std::unordered_map<std::string, Folder> m_folders;
    std::size_t m_lookedAt = 0;
};

} // namespace vorrabine
