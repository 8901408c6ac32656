/*
 * Keeps two constant tables of number-to-text pairs, one for general texts and one for menu
 * captions, and finds a number in either by binary search. The search depends on each table being
 * in strictly ascending order. static_asserts check that order when compiling, so an entry added
 * out of place, or under a number already used, stops the build. A number may appear in both
 * tables with different texts, as 31215 does, because each table is searched on its own. The
 * returned views point into constant static data and stay valid for the whole run.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace vorrabine {
namespace {

// Both tables are kept sorted by number; the lookups rely on it.

// Messages, captions, column headings, status-bar panes and the status-bar prompts of
// commands ("description\ntool tip").
constexpr StringEntry Strings[] = {
    {31001, "Vorrabine v%0.1f"},
    {31008, "Cannot close whilst a download is in progress.\n\nWould you like to end the current download?"},
    {31009, "Change Internet &Password"},
    {31010, "Change Proxy Pass&word"},
    {31015, "This will clear the current download. Are you sure?"},
    {31020, "text/html;text/plain;image/jpeg;image/gif;audio/wav;application/zip;video/mpeg;audio/midi"},
    {31021, "URL/Title"},
    {31022, "Size"},
    {31023, "Type"},
    {31024, "Status"},
    {31025, "Last Modified"},
    {31026, "Information"},
    {31028,
     "Vorrabine is free to use for any lawful purpose. It is provided as it is, without warranty of any kind, express "
     "or implied, including the warranties of merchantability and fitness for a particular purpose. In no event shall "
     "its authors be liable for any claim, damages or other liability arising from its use.\n\nYou alone are "
     "responsible for what you download with it: respect the terms of use and the copyright of every site you copy, "
     "and the wishes of its administrators."},
    {31030, "Download aborted."},
    {31031, "Download complete"},
    {31053, "No URL Selected"},
    {31059, "Select a directory to which the Vorrabine logfile will be written."},
    {31065, "Vorrabine v%s Available"},
    {31068, "No time limit."},
    {31070,
     "Vorrabine requires Microsoft Internet Explorer v4 or later to run correctly, but it does not appear to be "
     "installed on your system.\n\nSome features may be disabled or the application may not work at all."},
    {31073,
     "The local file:\n\n%s\n\ncould not be found. Try re-running the download with different filter settings to "
     "ensure this URL is included."},
    {31077, "Nothing to do! (perhaps no links matched the filter criteria?)"},
    {31078, " - [Working Offline]"},
    {31080, "Vorrabine Options"},
    {31083, "This filter already exists - are you sure you want to overwrite it?"},
    {31087, "Wizard"},
    {31091, "Read %d entries in batch file '%s'."},
    {31093,
     "An error occurred whilst reading your previous session's settings - this may be due to a corrupted registry "
     "entry. The original Vorrabine defaults will be used instead."},
    {31103, "Select a directory in which local sites should be saved"},
    {31109, "Set Internet &Password"},
    {31110, "Set Proxy Pass&word"},
    {31125, "%d threads"},
    {31126, "%s remaining"},
    {31132, "%s/sec"},
    {31140,
     "IMPORTANT NOTE: \n\nPlease try to be thoughtful when using Vorrabine. Prolonged downloads on a single site can "
     "cause major problems with its server, not to mention the bandwidth strain it can put on the internet in "
     "general.\n\nIf you are planning to use Vorrabine to download a large site/archive, please mail the administrator "
     "and ask/warn them first. They may even be happy to email a zipped/tar'd version of the information, saving both "
     "you and them from having to deal with such excessive bandwidth loads."},
    {31183, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {31215, "Adds a new filter to the filter tree\nAdd Filter"},
    {31216, "Exports all saved filters to a text file\nExport Filters"},
    {31217, "Imports filters from a text file\nImport Filters"},
    {31218, "Configure the currently selected filter\nModify filter"},
    {31219, "Loads/Manages saved filters\nLoad Filter"},
    {31221, "Stores the current filter in the registry\nSave Filter"},
    {31222, "Open the Filter Wizard\nFilter Wizard"},
    {31227, "Checking...     "},
    {31228, "   0 pending      "},
    {31229, "No threads"},
    {31230, " No download active "},
    {57345, "Enter a URL to start crawling"},
};

// The captions of menu commands, by command number; "\t" separates the shortcut shown
// beside a caption.
constexpr StringEntry MenuTexts[] = {
    {1019, "O&ptions...\tAlt+Enter"},
    {1030, "&Go\tCtrl+G"},
    {31205, "Check &All"},
    {31206, "Check &Type"},
    {31207, "Cl&ear Log"},
    {31208, "&Clear URL History"},
    {31209, "Clear Lin&ks"},
    {31212, "&Stop\tEsc"},
    {31213, "&Exclude from download"},
    {31214, "Save Profile &As...\tCtrl+A"},
    {31215, "&Add"},
    {31216, "E&xport..."},
    {31217, "I&mport..."},
    {31218, "&Modify"},
    {31219, "&Load"},
    {31220, "&Delete\tDEL"},
    {31221, "&Save"},
    {31222, "&Wizard..."},
    {31225, "&Check for new releases"},
    {31231, "Work O&ffline\tAlt+O"},
    {31232, "Open &Locally..."},
    {31233, "&Open..."},
    {31236, "&Set as Root"},
    {31237, "&All Links"},
    {31238, "Link T&itles"},
    {31239, "&Uncheck All"},
    {31240, "Uncheck &Type"},
    {31245, "&Animate Tray Icon"},
    {31246, "Minimize to &Tray"},
    {31247, "&Restore"},
    {31250, "Favourites Placeholder"},
    {31251, "&Add to Favourites"},
    {31252, "Organise..."},
    {31260, "Sche&dule Update..."},
    {57601, "&Open Profile...\tCtrl+O"},
    {57634, "&Copy"},
    {57635, "Cu&t"},
    {57637, "&Paste"},
    {57664, "&About Vorrabine..."},
    {57665, "E&xit"},
    {57667, "&Help Topics"},
    {59392, "&Toolbar"},
    {59393, "&Status Bar"},
    {59541, "&Batch Jobs"},
    {59542, "&Filters"},
    {59543, "&Log"},
    {59544, "T&hreads"},
};

// constexpr so that static_assert can run it. The >= comparison rejects duplicate numbers as well
// as descending ones. An empty or one-entry table counts as ascending, since the loop starts at
// the second entry.
constexpr bool strictlyAscending(std::span<const StringEntry> entries)
{
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i - 1].id >= entries[i].id)
            return false;
    }
    return true;
}

// Checked here so that an out-of-order edit fails at compile time rather than making later lookups
// miss entries.
static_assert(strictlyAscending(Strings), "string table out of order");
static_assert(strictlyAscending(MenuTexts), "menu texts out of order");

// std::lower_bound finds the first entry whose number is not below id, in logarithmic time over
// the sorted table. Looking up 31027 in Strings stops at 31028, whose number differs, so the
// result is an empty view. A number above 57345 runs off the end and also gives empty.
std::string_view find(std::span<const StringEntry> entries, int id)
{
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const StringEntry& e, int wanted) { return e.id < wanted; });
    // Both checks are needed, because lower_bound returns a position even when the number is
    // absent.
    return it != entries.end() && it->id == id ? it->text : std::string_view{};
}

} // namespace

std::string_view LoadString(int id)
{
    // For 31215 this gives "Adds a new filter to the filter tree\nAdd Filter", whose part after
    // the line break is the tool tip.
    return find(Strings, id);
}

std::string_view LoadMenuText(int commandId)
{
    // Searches only MenuTexts, so 31215 gives "&Add" here even though Strings holds another text
    // under that number. 1019 and 1030 exist only in this table.
    return find(MenuTexts, commandId);
}

std::span<const StringEntry> StringTableEntries()
{
    // The array converts to a span over all its entries. Being constexpr static data, it outlives
    // every caller.
    return Strings;
}

std::span<const StringEntry> MenuTextEntries()
{
    // Like StringTableEntries but over the menu captions, in the order the static_assert
    // guarantees.
    return MenuTexts;
}

} // namespace vorrabine
