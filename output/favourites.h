#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vorrabine {

// Favourite items have the command numbers FirstFavouriteCommand upward, one per item in
// building order, up to LastFavouriteCommand; items beyond it are left out.
inline constexpr int FirstFavouriteCommand = 33000;
inline constexpr int LastFavouriteCommand = 35000;
// Sub-folders deeper than this are not read (a folder may link back to itself).
inline constexpr int MaxFavouritesDepth = 16;
// A longer title is cut when it becomes a file name; the whole name stays below the
// 255 bytes a file name may have.
inline constexpr std::size_t MaxFavouriteNameBytes = 200;

// One entry of the favourites folder: a sub-folder with its entries, or an item.
struct FavouriteEntry {
    std::string name; // the file name without ".url" or ".desktop"; the folder's name
    bool folder = false;
    std::vector<FavouriteEntry> children; // a folder's entries
    int command = 0;                      // an item's command number
    std::string url;                      // an item's target; empty when none could be read
};

struct FavouritesList {
    std::vector<FavouriteEntry> entries;
    // Entry n is the URL of command FirstFavouriteCommand + n, empty where unreadable.
    std::vector<std::string> urls;
    bool cancelled = false;
};

// Told of every entry as it is counted (1, 2, ...) with its name; false stops the reading
// at every level.
using FavouritesProgress = std::function<bool(int count, const std::string& name)>;

// "$XDG_DATA_HOME/Vorrabine/Favourites", or "$HOME/.local/share/Vorrabine/Favourites".
std::string FavouritesFolder();
// Creates the folder (and those above it) when missing; false when it cannot be made.
[[nodiscard]] bool EnsureFavouritesFolder(const std::string& folder);

// Reads a favourites folder: sub-folders and items sorted by name without regard to
// letter case. Items are regular files, symbolic links and ".desktop" links (hidden files
// are left out); each one's URL comes from ResolveShortcut.
FavouritesList ReadFavourites(const std::string& folder, const FavouritesProgress& progress = {});

// The URL of a favourite command; empty outside the list.
std::string FavouriteUrl(const FavouritesList& list, int command);

// Writes a shortcut to url named after title (made a safe file name; the URL when the
// title is empty) into folder, which is created when missing.
[[nodiscard]] bool AddFavourite(const std::string& folder, const std::string& title, const std::string& url);

} // namespace vorrabine
