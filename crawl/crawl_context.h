#pragma once

#include "platform/site_credential.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace vorrabine {

class FilterCheck;
class PartialCopies;
class SaveFolderMemory;
class SiteIndex;
class ViewSink;

// The settings that decide where a record's local copy goes and what it is called.
struct LocalNamingOptions {
    std::string saveFolder; // "/" as separator
    std::string dateSuffix; // "_YYYY_MM_DD" of the last crawl start
    bool dateInFolderName = false;
    bool fullPaths = true;
    bool renameScriptPages = true;
    bool addHtmlExtension = true;
    bool saveToDisk = true;
    bool resumePartialFiles = true;
    bool adjustLinks = true;
    // Pages and style sheets get names that open as such from disk, and an empty query
    // ("font.woff?#iefix") names the same object as none.
    bool modernPages = false;
};

// What link records and the link tree need from the rest of the crawl. Owned by the
// crawl's owner and outliving every record that points at it. The settings here change
// only while no download runs, except the two view flags, which menu commands toggle at
// any time and the views read while workers add records.
class CrawlJournal;

struct CrawlContext {
    static constexpr int DefaultRetryCount = 4;

    int retryCount = DefaultRetryCount;
    std::string credential; // copied into every new record's authorization
    // The server the crawl's credentials are for: the root's as it was given,
    // "https://host:443" (see CredentialOrigin); a redirect elsewhere gets none.
    std::string credentialOrigin;
    // The user name and password written into the root's URL ("http://me:pw@host/").
    SiteCredential urlCredential;
    std::atomic<bool> showAllLinks{true};
    std::atomic<bool> showLinkTitles{true};
    LocalNamingOptions naming;

    ViewSink* views = nullptr;     // none: notifications are dropped
    FilterCheck* filter = nullptr; // none: every record passes
    // The save folder's index and its partial copies, which tell whether a file found at a
    // record's local path is the record's own whole copy; set by the link tree.
    const SiteIndex* index = nullptr;
    const PartialCopies* partials = nullptr;
    // What the crawl knows of its save folder's folders; none: the disk is asked each time.
    SaveFolderMemory* folders = nullptr;
    // Where registered records are written down for a crawl that survives a crash; none
    // while the crawl state is not kept.
    CrawlJournal* journal = nullptr;
    // One line per newly registered URL ("URL<TAB>local path"); unset while no URL log is open.
    std::function<void(std::string_view line)> urlLog;
};

} // namespace vorrabine
