#pragma once

#include "crawl/crawl_context.h"
#include "crawl/crawl_journal.h"
#include "crawl/crawl_stats.h"
#include "crawl/link_tree.h"
#include "crawl/pending_queue.h"
#include "crawl/release_check.h"
#include "crawl/robots_cache.h"
#include "crawl/save_folder_memory.h"
#include "crawl/settings.h"
#include "crawl/update_tally.h"
#include "output/getright_handoff.h"
#include "output/warc_writer.h"
#include "platform/session_options.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorrabine {

class CookieJar;
class RenderClient;
class DownloadThread;
class FilterCheck;
class PasswordPrompt;
class ViewSink;

// How a crawl is being stopped.
enum class StopState : int {
    Running = 0,
    Stopping = 1, // current files read to their end
    Aborting = 2, // transfers end after their current block
};

// The engine: the pending queue and its workers, the link tree with its URL registry and
// redirect memory, the resume list, the statistics and the settings every worker reads.
// A crawl is started on the user-interface thread; workers report back through the view
// sink. The settings change only while no crawl runs.
class CrawlController {
public:
    static constexpr int RetryCount = CrawlContext::DefaultRetryCount;
    // How long a stop that lets current files finish waits for them.
    static constexpr std::uint32_t StopGraceMs = 5000;

    CrawlController();
    ~CrawlController();
    CrawlController(const CrawlController&) = delete;
    CrawlController& operator=(const CrawlController&) = delete;

    Settings& settings() { return m_settings; }
    const Settings& settings() const { return m_settings; }
    LinkTree& tree() { return m_tree; }
    const LinkTree& tree() const { return m_tree; }
    CrawlStats& stats() { return m_stats; }
    const CrawlStats& stats() const { return m_stats; }
    RobotsCache& robots() { return m_robots; }
    CrawlContext& context() { return m_context; }
    UpdateTally& updates() { return m_updates; }
    // The folder the crawl saves into, as the last start worked it out; empty when nothing is saved.
    const std::string& saveRoot() const { return m_saveRoot; }
    // Whether an unchanged page may take its links from what an earlier crawl kept of it
    // instead of reading its copy, as the last start worked it out.
    bool keptLinksUsable() const { return m_keptLinksUsable; }

    void setViewSink(ViewSink* views);
    void setFilter(FilterCheck* filter);
    // One line per newly registered URL, or none.
    void setUrlLog(std::function<void(std::string_view line)> urlLog);

    // Copies the settings into what the records read; run before a root is set and
    // before every start (the document does both).
    void applySettings();

    // Starts or resumes the crawl of the tree's root; true when something was queued.
    // With the crawl state kept, a crawl that starts afresh first looks for the journal of
    // an unfinished crawl of the same root into the same save root and, when the question
    // says so, goes on with it: its records, statistics and waiting links come back.
    [[nodiscard]] bool startCrawl();
    // Asked whether an unfinished crawl found in the save folder goes on (true) or starts
    // afresh; unset: it goes on.
    void setContinueQuestion(std::function<bool()> ask) { m_continueQuestion = std::move(ask); }
    CrawlJournal& journal() { return m_journal; }
    // The user's stop (abortNow: the second one, or the time limit), or a hard failure
    // (a connection refused during a transfer).
    void stop(bool abortNow);
    void stopAfterFailure();
    // A copy could not be written for a reason that fails every other one too (a full
    // disk, a read-only save folder): the crawl stops at once, once said in the log, and
    // what is left is kept for resuming.
    void stopForLocalFailure(const std::string& reason);
    // Whether this crawl stopped for that.
    bool localWriteFailed() const { return m_localWriteFailed.load(std::memory_order_relaxed); }
    // Once the time limit has passed: "Time limit exceeded." and a stop that ends
    // running transfers too. True when the limit has passed.
    bool enforceTimeLimit();
    // The crawl was stopped by the user or the time limit, not by a failure.
    bool stopRequested() const { return m_stopRequested.load(std::memory_order_relaxed); }
    // Whether a transfer running now must end before its body does: the crawl aborts, the
    // time limit has passed (which stops the crawl), or a stop that lets current files
    // finish has waited StopGrace for them.
    bool transferMustEnd();
    // Puts the record to the filters and queues it when it should still be fetched; with
    // a delay, no worker takes it before that time has passed.
    bool queueLink(LinkRecord& record, std::chrono::milliseconds delay = std::chrono::milliseconds::zero());
    // Queues the children of a page read to its end (or keeps them for resuming).
    void queueChildren(LinkRecord& page);

    StopState stopState() const { return m_stopState.load(std::memory_order_relaxed); }
    void resetStopState() { m_stopState.store(StopState::Running, std::memory_order_relaxed); }
    bool running() const;
    // Waits until every worker has left its loop.
    void waitForWorkers();

    void addToResumeList(LinkRecord* record);
    std::size_t resumeListSize() const;
    // Forgets every waiting link, queued or kept for resuming: they point into a tree
    // that is about to be emptied.
    void clearResumeList();
    std::size_t queuedCount() const { return m_queue.size(); }
    int activeWorkers() const { return m_queue.active(); }
    // "%d pending", or "%d to resume" when the queue is empty.
    std::string pendingText() const;
    // Milliseconds left before the time limit, as of now.
    std::int64_t millisecondsLeft() const;

    // The cookies every worker of the crawl sends and keeps: a fresh jar when a crawl
    // starts afresh, the same one when it resumes; the cookie file is read into it at
    // every start.
    const std::shared_ptr<CookieJar>& cookies() const { return m_cookies; }

    // What every worker's session is given (proxy, certificates, cookies), set at every
    // start.
    const SessionOptions& sessionOptions() const { return m_sessionOptions; }

    // "Accept: */*\r\nUser-Agent: ...\r\n", rebuilt at every start.
    const std::string& requestHeaders() const { return m_requestHeaders; }
    bool timeLimitReached() const;
    void notifyViews(int code, LinkRecord* record);

    // Worker-side services.
    PendingQueue& queue() { return m_queue; }
    void workerFinished(int slot);
    // Who is asked for credentials on a 401 or 407; none in a headless run.
    void setPasswordPrompt(PasswordPrompt* prompt) { m_passwordPrompt = prompt; }
    PasswordPrompt* passwordPrompt() const { return m_passwordPrompt; }
    // Who is told of a newer release (the window); none in a headless run.
    void setReleaseAnnouncer(ReleaseAnnouncer announce) { m_releaseAnnouncer = std::move(announce); }
    const ReleaseAnnouncer& releaseAnnouncer() const { return m_releaseAnnouncer; }
    // The network as the desktop sees it: whether the program works offline (asked when a
    // worker is made; its session then sends nothing) and whether a crawl may go online
    // (asked at every start). Unset: online, always.
    void setNetwork(std::function<bool()> workingOffline, std::function<bool()> connectIfNeeded);
    bool workingOffline() const { return m_workingOffline && m_workingOffline(); }
    // Where large objects may be handed over; the process-wide hand-off unless set.
    void setGetRight(GetRightHandOff& handOff) { m_getRight = &handOff; }
    GetRightHandOff& getRight() const { return *m_getRight; }
    // The renderer program pages are rendered with; unless set, vorrabine-render beside the
    // running program, else in the modules folder of an installed one (see RenderProgram).
    void setRenderProgram(std::string path);
    // The renderer, whose program starts with the first page it renders and stops when the
    // crawl ends.
    RenderClient& renderer();

private:
    // Modern pages: references to what was not saved lead to the live site (see
    // MakeOfflineLinksFinal); logged with its counts and time.
    void finishOfflineLinks();
    // Writes the links kept for the next crawl, and logs how many pages took theirs from it.
    void finishPageLinks();
    // The scanning options that kept links depend on, as one word.
    std::uint32_t scanOptions() const;
    // Closes the run's web archive, if any, and writes its index.
    void finishWebArchive();
    // Stops the renderer and logs how many pages were rendered.
    void finishRendering();

    // The waiting links of the journal of an unfinished crawl of this root into saveRoot,
    // with the tree rebuilt from it; none when there is no such journal or it is not
    // to be continued.
    std::vector<LinkRecord*> continueFromJournal(const std::string& saveRoot);
    // Starts the journal with the tree as it stands: every record registered and, when
    // the crawl resumes, those done and the links that wait.
    void startJournal(const std::string& saveRoot, const std::vector<LinkRecord*>& resume);

    bool startWorker(int slot);
    void halt(bool abortNow);
    void prepareCookies(bool resuming);

    Settings m_settings;
    CrawlContext m_context;
    // Known only while a crawl runs: between crawls the save folder may change.
    SaveFolderMemory m_folders;
    CrawlJournal m_journal;
    LinkTree m_tree;
    CrawlStats m_stats;
    RobotsCache m_robots;
    PendingQueue m_queue;
    UpdateTally m_updates;
    std::string m_saveRoot;
    bool m_keptLinksUsable = false;

    std::mutex m_workerLock; // the thread objects, one per slot
    std::vector<std::unique_ptr<DownloadThread>> m_workers;

    mutable std::mutex m_resumeLock;
    std::vector<LinkRecord*> m_resumeList;

    std::mutex m_viewLock;
    ViewSink* m_views = nullptr;

    std::atomic<StopState> m_stopState{StopState::Running};

    std::atomic<bool> m_localWriteFailed{false};
    std::atomic<std::uint32_t> m_endTick{0};
    std::atomic<std::uint32_t> m_stopTick{0};
    std::atomic<bool> m_stopRequested{false};
    std::string m_requestHeaders;
    std::shared_ptr<CookieJar> m_cookies;
    SessionOptions m_sessionOptions;
    // The web archive of the run at hand; none when it writes none.
    std::shared_ptr<WarcWriter> m_archive;

    ReleaseAnnouncer m_releaseAnnouncer;
    std::function<bool()> m_workingOffline;
    std::function<bool()> m_connectIfNeeded;
    std::function<bool()> m_continueQuestion;
    PasswordPrompt* m_passwordPrompt = nullptr;
    GetRightHandOff* m_getRight = &ProcessGetRightHandOff();
    std::mutex m_renderLock;
    std::string m_renderProgram;
    std::unique_ptr<RenderClient> m_renderer;
};

} // namespace vorrabine
