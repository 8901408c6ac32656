#pragma once

#include "app/batch_file.h"
#include "app/document_listener.h"
#include "app/end_of_download_actions.h"
#include "app/message_prompt.h"
#include "app/profile_file.h"
#include "app/settings_store.h"
#include "app/url_history.h"
#include "crawl/crawl_result.h"
#include "crawl/crawl_run.h"
#include "platform/registry_store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class CrawlController;
class FilterTree;
class FontHook;

// String-table numbers of the document's messages and log entries.
inline constexpr int CloseWhileDownloadingQuestion = 31008;
inline constexpr int ClearDownloadQuestion = 31015;
inline constexpr int NothingToDoText = 31077;
inline constexpr int BatchReadText = 31091;

// What the document is wired to. Everything but the desktop folder may be left out: a
// missing prompt answers every question with the default that lets a command-line run
// go on, a missing listener or end-of-download action does nothing.
struct DocumentHooks {
    std::string desktopFolder;                  // gives the default save folder
    MessagePrompt* prompt = nullptr;            // 31015, 31008, the profile folder question
    DocumentListener* listener = nullptr;       // caption, batch window, URL box
    EndOfDownloadActions* endActions = nullptr; // run when a crawl or batch has ended
    FontHook* font = nullptr;                   // the views' font, for the settings store
    std::function<bool()> workingOffline;       // none: never offline
    bool commandLineMode = false;               // -q: the program ends with the crawl
    bool restartCrawl = false;                  // --restart: a kept unfinished crawl starts afresh
};

// How an Open input was taken.
enum class InputKind {
    Refused, // a download runs
    Profile, // read as a profile and applied; the root URL is the input now
    Batch,   // a batch file with at least one entry
    Url,     // taken as a URL
};

// What Save Profile As writes before the file dialog is answered.
struct ProfileSaveAs {
    std::string rootUrl;
    std::string proposedFileName;
};

struct OpenInputResult {
    InputKind kind = InputKind::Refused;
    std::string text;     // what now stands in the URL box: the profile's root, or the input
    bool started = false; // a download started (start now only)
};

// What the crawl-finished notification led to.
struct CrawlEnd {
    enum class Kind {
        Ignored,          // no download of this document was running, or workers still run
        NextEntryStarted, // the batch went on with its next entry
        Finished,         // "Download complete" or "Download aborted." was logged
    };
    Kind kind = Kind::Ignored;
    CrawlOutcome outcome = CrawlOutcome::NothingToDo;
    std::optional<int> exitCode; // command-line mode: the program ends with this status
};

// The session document: the root of the link tree and the mark that a download runs,
// the profile file, the URL history and the batch list. Every road that brings a new
// start address in ends here. The controller and the filter tree are the process's own
// and outlive the document (the filter bar and the options dialog share the same tree);
// the document only drives them.
//
// Runs on the user-interface thread.
class CVorrabineDoc {
public:
    CVorrabineDoc(CrawlController& controller, FilterTree& filter, DocumentHooks hooks);
    ~CVorrabineDoc();
    CVorrabineDoc(const CVorrabineDoc&) = delete;
    CVorrabineDoc& operator=(const CVorrabineDoc&) = delete;

    // Loads the settings, empties the link tree and the root URL, sets the log's
    // information switch and updates the title. At start-up and before a profile opens.
    void newDocument();

    // Whether there is a download that a new root would clear: a root that was fetched,
    // links found below it, or links kept for resuming.
    bool hasDownload() const;
    // When there is a download, asks whether to clear it (31015); true when there is none
    // or the answer was Yes.
    [[nodiscard]] bool confirmClear();

    // Makes url the root. With ask set and a download to clear, the user is asked first
    // (31015); any answer but Yes changes nothing. A new root empties the registry, the
    // resume list and the tree. False when the user said no or the URL cannot be used.
    [[nodiscard]] bool setRoot(std::string_view url, bool ask);

    // Starts a crawl of url: the same root resumes (the tree and resume list stay), any
    // other one is made the root first. False when nothing started ("Nothing to do!" is
    // logged when nothing could be queued, and why an unusable URL is none).
    [[nodiscard]] bool startDownload(std::string_view url);

    // Go: the stop state reset, the batch's next entry, or else url; an unusable url is
    // logged and shown with the reason. The caller commits the URL box to the history first.
    [[nodiscard]] bool go(std::string_view url);

    // The root URL a text would give (a scheme put in front where it has none), or
    // nothing when it cannot be a start address. The tree is not touched.
    std::optional<std::string> rootUrlFor(std::string_view text) const;

    // The user's stop; abortNow ends running transfers after their current block.
    void stopDownload(bool abortNow = false);

    // A file name or URL to start from, in this order: a profile (applied), a batch file
    // (appended to the batch list), a URL. Refused while a download runs, and when a URL
    // would clear a download and the user did not agree.
    OpenInputResult openInput(std::string_view text, bool startNow);

    // Reads a profile and applies it: settings, filter tree and root. False, with
    // nothing applied, when the file is not a profile. When the profile would move the
    // save folder or the log file, the user is asked first (command-line mode applies
    // them and logs where they lead); No keeps those two and applies the rest.
    [[nodiscard]] bool readProfile(const std::string& path);

    // The profile of the current root, filter tree and settings.
    ProfileData currentProfile() const;
    // Writes the profile, with rootUrl as its root when one is given; on success it is the
    // document's path.
    [[nodiscard]] bool saveProfile(const std::string& path, std::string_view rootUrl = {});
    // Save Profile As, before the file dialog: the root the profile gets from urlBoxText
    // and the proposed file name; the download, the tree and the resume list stay as they
    // are. Nothing after "Invalid URL (...). Cannot save profile." was shown.
    [[nodiscard]] std::optional<ProfileSaveAs> prepareSaveProfileAs(std::string_view urlBoxText);

    // The filter tree was replaced as a whole (a saved filter loaded, the wizard, a
    // profile): the pending links are checked again (recheckPending) and the listener
    // shows the new tree.
    void filterReplaced();
    // The filter changed: every pending record is put to it again, the views are told
    // (hint 6), and after a crawl the links it now admits wait for the next Go.
    void recheckPending();

    // The batch's next entry (a profile entry is applied first); false when the batch is
    // over, a stop was requested or the entry did not start.
    [[nodiscard]] bool nextEntry();
    // The user's edits of the batch list, while idle; the listener shows the new list.
    void removeBatchEntry(std::size_t index);
    void moveBatchEntry(std::size_t index, std::size_t to);
    // Empties the batch list: Go takes the URL box's text again (an address typed or chosen).
    void endBatch();

    // The crawl-finished notification, delivered on this thread.
    CrawlEnd handleCrawlFinished();

    // Computes the title and tells the listener the caption.
    void updateTitle();
    const std::string& title() const { return m_title; }

    // Whether the window may close; while a download runs the user is asked (31008) and
    // Yes stops it and waits for the workers.
    [[nodiscard]] bool canClose();
    // Writes the settings; false when the store could not be written.
    [[nodiscard]] bool close();
    // Writes the settings now (the options dialog's OK); false when the store could not
    // be written.
    [[nodiscard]] bool saveSettings();

    // "Check for new releases": toggles the bit and writes it at once; the new state.
    bool toggleNotifyNewRelease();

    void loadUrlHistory();
    // Moves a non-empty text to the top and writes the list.
    [[nodiscard]] bool commitUrlHistory(std::string_view text);
    [[nodiscard]] bool clearUrlHistory();
    const UrlHistory& urlHistory() const { return m_history; }

    bool downloading() const { return m_downloading; }
    bool commandLineMode() const { return m_hooks.commandLineMode; }
    const std::string& path() const { return m_path; }
    const BatchList& batch() const { return m_batch; }
    CrawlController& controller() { return m_controller; }
    // The user's desktop folder: where file dialogs start when nothing is remembered.
    const std::string& desktopFolder() const { return m_hooks.desktopFolder; }
    FilterTree& filter() { return m_filter; }

private:
    // An unfinished crawl of the root was found kept in the save folder: --restart starts
    // afresh, a command-line run goes on with it, the window asks.
    bool continueKeptCrawl();
    MessagePrompt::Button ask(std::string_view text, MessagePrompt::Icon icon, MessagePrompt::Buttons buttons);
    void notifyViews(int code);
    DocumentListener& listener() { return m_hooks.listener ? *m_hooks.listener : m_noListener; }
    bool readBatchFile(const std::string& path);
    void batchChanged();
    // The running batch entry ended with this outcome: its summary is logged and shown.
    void batchEntryEnded(CrawlOutcome outcome);
    // The save folder and log file a profile brings, after the user's answer.
    void settleProfileFolders(const std::string& path, Settings& incoming);

    CrawlController& m_controller;
    FilterTree& m_filter;
    DocumentHooks m_hooks;
    HeadlessMessagePrompt m_headlessPrompt;
    NoEndOfDownloadActions m_noEndActions;
    DocumentListener m_noListener;
    SettingsStore m_store;
    RegistryStore m_registry;
    UrlHistory m_history;
    BatchList m_batch;
    std::string m_title;
    std::string m_path;
    std::optional<std::size_t> m_runningEntry; // the batch entry being downloaded
    bool m_downloading = false;
    // The worst result of the crawls of this download: one, or each entry of a batch.
    CrawlResult m_result = CrawlResult::Complete;
};

} // namespace vorrabine
