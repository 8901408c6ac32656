/*
 * Keeps a folder of shortcut files as a favourites menu. FavouritesFolder places it under the XDG
 * data home. ReadFavourites walks it depth-first with Reader, which builds a tree of entries and a
 * flat URL list whose index gives each shortcut's menu command. FavouriteUrl maps a command back
 * to its URL. AddFavourite writes a new shortcut, and a progress callback can stop the walk early.
 */
#include "output/favourites.h"

#include "output/internet_shortcut.h"
#include "platform/environment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ShortcutExtension = ".url";
constexpr std::string_view DesktopExtension = ".desktop";

bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    // strncasecmp compares only the tail and folds only ASCII letters.
    return text.size() >= end.size()
        && strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

std::string displayName(std::string name, bool folder)
{
    if (folder)
        return name;
    for (std::string_view extension : {ShortcutExtension, DesktopExtension}) {
        // A name equal to an extension keeps it, since nothing would be left. Example: "News.URL"
        // shows as "News". Only the first matching extension is removed.
        if (name.size() > extension.size() && endsWithIgnoringCase(name, extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    }
    return name;
}

struct Found {
    fs::path path;
    std::string name;
    bool folder = false;
};

// The entries of one folder that are listed, sorted.
std::vector<Found> listFolder(const fs::path& folder)
{
    std::vector<Found> found;
    std::error_code error;
    // Any error from the iterator ends the listing, and the entries found so far are still
    // returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Names starting with '.' are hidden files and are not listed.
        if (name.empty() || name.front() == '.')
            continue;
        // symlink_status does not follow links. An entry whose status cannot be read is skipped.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            continue;
        // A link is an item that names its target, never a folder to walk into.
        if (fs::is_directory(status))
            found.push_back({it->path(), name, true});
        else if (fs::is_regular_file(status) || fs::is_symlink(status))
            found.push_back({it->path(), name, false});
    }
    // Names sort ignoring case, and ties fall back to bytes, so "A" comes before "a" and the order
    // is stable from run to run.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const int order = strcasecmp(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return found;
}

class Reader {
public:
    // Only references are held, so the list and the progress callback must outlive the Reader.
    Reader(FavouritesList& list, const FavouritesProgress& progress) : m_list(list), m_progress(progress) {}

    // False once the reading was cancelled.
    bool fill(const fs::path& folder, std::vector<FavouriteEntry>& into, int depth)
    {
        for (const Found& found : listFolder(folder)) {
            FavouriteEntry entry;
            entry.name = displayName(found.name, found.folder);
            entry.folder = found.folder;
            // The count covers folders and shortcuts across the whole walk, not just this folder.
            ++m_count;
            // When the callback returns false, the current entry is dropped and the list is marked
            // cancelled.
            if (m_progress && !m_progress(m_count, entry.name)) {
                m_list.cancelled = true;
                return false;
            }
            if (found.folder) {
                // A folder at the depth limit is left out entirely, not listed empty.
                if (depth >= MaxFavouritesDepth)
                    continue;
                const bool goOn = fill(found.path, entry.children, depth + 1);
                // The folder is kept even when its walk was cancelled, so the entries read up to
                // that point remain.
                into.push_back(std::move(entry));
                if (!goOn)
                    return false;
                continue;
            }
            // Commands follow walk order. Example: the third shortcut found gets
            // FirstFavouriteCommand + 2. Once the range is used up, further shortcuts are skipped,
            // but the walk goes on.
            const int command = FirstFavouriteCommand + static_cast<int>(m_list.urls.size());
            if (command > LastFavouriteCommand)
                continue;
            entry.command = command;
            // A shortcut that cannot be resolved still takes a command, with an empty URL.
            entry.url = ResolveShortcut(found.path.string()).value_or(std::string());
            m_list.urls.push_back(entry.url);
            into.push_back(std::move(entry));
        }
        return true;
    }

private:
    FavouritesList& m_list;
    const FavouritesProgress& m_progress;
    int m_count = 0;
};

} // namespace

std::string FavouritesFolder()
{
    std::string base = EnvironmentValue("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is ignored. Example: HOME "/home/u" gives
    // "/home/u/.local/share"; a HOME that is not absolute gives "/.local/share".
    if (!base.starts_with('/')) {
        const std::string home = EnvironmentValue("HOME");
        base = (home.starts_with('/') ? home : std::string()) + "/.local/share";
    }
    // Trailing slashes are trimmed but a lone "/" is kept. Example: "/data//" becomes "/data".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Vorrabine/Favourites";
}

bool EnsureFavouritesFolder(const std::string& folder)
{
    std::error_code error;
    // A creation error is ignored; the result depends only on whether a folder exists afterwards.
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

FavouritesList ReadFavourites(const std::string& folder, const FavouritesProgress& progress)
{
    FavouritesList list;
    Reader reader(list, progress);
    (void)reader.fill(folder, list.entries, 0);
    return list;
}

std::string FavouriteUrl(const FavouritesList& list, int command)
{
    // Commands below the first give a negative index and an empty result.
    const long index = static_cast<long>(command) - FirstFavouriteCommand;
    if (index < 0 || static_cast<std::size_t>(index) >= list.urls.size())
        return {};
    return list.urls[static_cast<std::size_t>(index)];
}

bool AddFavourite(const std::string& folder, const std::string& title, const std::string& url)
{
    // Without a title the URL names the file.
    std::string name = SanitiseFileName(title.empty() ? url : title);
    if (name.size() > MaxFavouriteNameBytes) {
        name.resize(MaxFavouriteNameBytes);
        // A cut through a multi-byte character leaves no half of it behind.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.pop_back();
    }
    // A name that begins with a dot would be hidden from the menu.
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty())
        name = "Favourite";
    // The folder is made sure of before writing; either step failing gives false.
    return EnsureFavouritesFolder(folder) && WriteInternetShortcut(folder, name, url);
}

} // namespace vorrabine
