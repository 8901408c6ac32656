/*
 * Drives one crawl at a time from the user-interface side while worker threads fetch. startCrawl
 * copies the settings into the shared context, reads the save folder's indexes, takes the resume
 * list or a kept journal, and prepares cookies, the archive and the headers before it queues the
 * root or the resumed records. The queue starts workers through startWorker, and queueLink and
 * queueChildren feed it; a record the queue refuses, or any record after a stop, is parked in the
 * resume list. stop and halt drain the queue into that list. The last worker out runs
 * workerFinished, which closes the run and tells the views CrawlFinished. The resume list, the
 * views, the worker slots and the renderer each have their own lock.
 */
#include "crawl/crawl_controller.h"

#include "crawl/crawl_journal_restore.h"
#include "crawl/download_thread.h"
#include "crawl/filter_check.h"
#include "crawl/local_path.h"
#include "crawl/offline_links.h"
#include "crawl/session_setup.h"
#include "crawl/tick.h"
#include "crawl/view_sink.h"
#include "crawl/web_archive_setup.h"
#include "output/format.h"
#include "output/log.h"
#include "output/thread_status_table.h"
#include "platform/cookie_file.h"
#include "platform/cookie_jar.h"
#include "platform/render_client.h"

#include <ctime>

namespace vorrabine {

// The queue calls startWorker whenever it wants a worker for a slot.
CrawlController::CrawlController() : m_tree(m_context), m_queue([this](int slot) { return startWorker(slot); })
{
    // Gives the naming options a date before any crawl; startCrawl makes a new one.
    m_settings.dateSuffix = MakeDateSuffix(std::time(nullptr));
    applySettings();
}

CrawlController::~CrawlController()
{
    // Aborts every transfer and joins the threads before the members they use are destroyed.
    stop(true);
    waitForWorkers();
}

void CrawlController::setViewSink(ViewSink* views)
{
    // Under the view lock, so notifyViews from a worker never uses a sink while it is being
    // replaced.
    std::lock_guard lock(m_viewLock);
    m_views = views;
    m_context.views = views;
}

void CrawlController::setNetwork(std::function<bool()> workingOffline, std::function<bool()> connectIfNeeded)
{
    m_workingOffline = std::move(workingOffline);
    m_connectIfNeeded = std::move(connectIfNeeded);
}

void CrawlController::setFilter(FilterCheck* filter)
{
    m_context.filter = filter;
}

void CrawlController::setUrlLog(std::function<void(std::string_view line)> urlLog)
{
    m_context.urlLog = std::move(urlLog);
}

void CrawlController::applySettings()
{
    const Settings& s = m_settings;
    m_context.retryCount = RetryCount;
    m_context.credential = s.credential;
    // The two view flags are atomic, since views read them while workers add records; they are
    // stored rather than replaced.
    m_context.showAllLinks.store(s.testFlag(Settings::showAllLinks));
    m_context.showLinkTitles.store(s.testFlag(Settings::showLinkTitles));
    LocalNamingOptions& naming = m_context.naming;
    // Setting changes reach the context only when this runs, at construction and at each
    // startCrawl.
    naming.saveFolder = s.saveFolder;
    naming.dateSuffix = s.dateSuffix;
    naming.dateInFolderName = s.testFlag(Settings::dateInFolderName);
    naming.fullPaths = s.testFlag(Settings::fullPaths);
    naming.renameScriptPages = s.testFlag(Settings::renameScriptPages);
    naming.addHtmlExtension = s.testFlag(Settings::addHtmlExtension);
    naming.saveToDisk = s.testFlag(Settings::saveToDisk);
    naming.resumePartialFiles = s.testFlag(Settings::resumePartialFiles);
    naming.adjustLinks = s.testFlag(Settings::adjustLinks);
    naming.modernPages = s.modernPages;
}

bool CrawlController::startCrawl()
{
    // Each crawl takes the current date for its suffix before the settings are copied into the
    // context.
    m_settings.dateSuffix = MakeDateSuffix(std::time(nullptr));
    applySettings();
    // Folder knowledge from an earlier run is dropped; the context points at it only while a crawl
    // runs, and workerFinished unsets it.
    m_folders.clear();
    m_context.folders = &m_folders;
    // With saving off the save root is empty, so the loads below see no folder and no journal is
    // kept.
    m_saveRoot = m_context.naming.saveToDisk ? SaveRoot(m_context.naming) : std::string();
    m_tree.index().load(m_saveRoot);
    m_tree.liveCopies().load(m_saveRoot);
    m_tree.partials().load(m_saveRoot);
    m_tree.pageLinks().load(m_saveRoot, scanOptions(), m_settings.keepCrawlState);
    // Kept links count as usable only when there is no filter, or the filter does not read page
    // text.
    m_keptLinksUsable = !m_context.filter || !m_context.filter->readsPageText();
    m_stats.reset();
    m_localWriteFailed.store(false);
    if (m_context.filter)
        m_context.filter->reset();
    m_stopState.store(StopState::Running);
    m_stopRequested.store(false);
    // The deadline is maxTotalTime seconds ahead in 32-bit ticks; 600 puts it 600000 ms after now.
    m_endTick.store(TickCount() + static_cast<std::uint32_t>(m_settings.maxTotalTime) * 1000u);
    // A refused connection returns false before the resume list is taken.
    if (m_connectIfNeeded && !m_connectIfNeeded())
        return false;

    std::vector<LinkRecord*> resume;
    {
        std::lock_guard lock(m_resumeLock);
        // The whole list is taken under its lock, which leaves it empty for records parked during
        // this run.
        resume.swap(m_resumeList);
    }
    const bool keepState = m_settings.keepCrawlState && !m_saveRoot.empty();
    bool continued = false;
    // The journal in the save folder is asked only when no links are kept in memory.
    if (resume.empty() && keepState) {
        resume = continueFromJournal(m_saveRoot);
        continued = !resume.empty();
    }
    // A continued journal logs its own line in continueFromJournal, so only a fresh start or an
    // in-memory resume logs here.
    if (resume.empty())
        Log("Starting download at " + m_tree.root().url() + "...");
    else if (!continued)
        Log("Resuming download.");

    // A resume keeps the existing cookie jar; the cookie file is read into the jar either way.
    prepareCookies(!resume.empty());
    m_sessionOptions = CrawlSessionOptions(m_settings, m_cookies);
    // An archive left open by an earlier run is finished before a new one opens for this root.
    finishWebArchive();
    m_archive = OpenCrawlArchive(m_settings, m_tree.root().url());
    m_sessionOptions.recorder = m_archive;

    const std::string& agent = m_settings.userAgent;
    // With no user agent set, ProductName stands in; each header line ends in CR LF.
    m_requestHeaders = "Accept: */*\r\nUser-Agent: " + (agent.empty() ? std::string(ProductName) : agent) + "\r\n";
    // The queue is sized to maxThreads before anything is pushed.
    m_queue.reset(m_settings.maxThreads);

    bool queued = false;
    if (!resume.empty()) {
        if (keepState)
            startJournal(m_saveRoot, resume);
        for (LinkRecord* record : resume) {
            record->setState(LinkState::Pending);
            // queueLink is called before the or, so no record is skipped; true here means some
            // record passed the filter, not that it entered the queue.
            queued = queueLink(*record) || queued;
        }
        return queued;
    }
    m_updates.begin(!m_tree.index().empty());
    // The root was named before this crawl read the save folder's index and journal.
    LinkRecord& root = m_tree.root();
    root.setLocalModified(FileTime{});
    root.setIfModifiedSince(std::nullopt);
    // With the local time and If-Modified-Since cleared, FindLocalCopy judges the root against the
    // index just loaded.
    FindLocalCopy(root);
    m_tree.registerRoot();
    if (keepState)
        startJournal(m_saveRoot, {});
    return queueLink(root);
}

std::vector<LinkRecord*> CrawlController::continueFromJournal(const std::string& saveRoot)
{
    LinkRecord& root = m_tree.root();
    const std::string rootUrl = root.url();
    const std::optional<JournalImage> image = CrawlJournal::read(saveRoot, rootUrl);
    // A journal names its crawl: one of another root or another folder is never used.
    if (!image || image->rootUrl != rootUrl || image->saveRoot != saveRoot || image->waiting.empty())
        return {};
    // When m_continueQuestion is set it may refuse; with none set, the journal is always used.
    if (m_continueQuestion && !m_continueQuestion()) {
        Log("The unfinished crawl kept in the save folder is started afresh.");
        return {};
    }
    // The tree is emptied and the root registered again before the image restores its records and
    // stats into both.
    m_tree.clear();
    m_tree.registerRoot();
    std::vector<LinkRecord*> waiting = RestoreJournalImage(m_tree, m_stats, *image, saveRoot, &m_updates);
    // Views are told the tree was cleared, since every record they showed is gone.
    notifyViews(static_cast<int>(ViewCode::TreeCleared), nullptr);
    Log("Continuing the unfinished crawl kept in the save folder: " + std::to_string(image->records.size()) + " links, "
        + std::to_string(m_stats.completed()) + " done, " + std::to_string(waiting.size()) + " left.");
    return waiting;
}

void CrawlController::startJournal(const std::string& saveRoot, const std::vector<LinkRecord*>& resume)
{
    // The context has no journal while one starts; it points at m_journal only when start
    // succeeds.
    m_context.journal = nullptr;
    // A fresh crawl of a tree kept from an earlier one names its records but none of them
    // as done: this crawl has yet to fetch them.
    const bool resuming = !resume.empty();
    const LinkRecord& root = m_tree.root();
    CrawlJournal::Compaction compaction;
    // Compaction rebuilds the journal from the live state: the queue's unfinished records plus the
    // resume list, which is read under its lock.
    compaction.image = [this, saveRoot](const CrawlJournal::EntrySink& sink) {
        std::vector<LinkRecord*> waiting = m_queue.unfinished();
        {
            std::lock_guard lock(m_resumeLock);
            waiting.insert(waiting.end(), m_resumeList.begin(), m_resumeList.end());
        }
        CompactJournalEntries(m_tree.root(), waiting, saveRoot, true, m_stats.bytes(), &m_updates)(sink);
    };
    // The records waiting in the queue plus those parked for resuming.
    compaction.waitingCount = [this] { return m_queue.size() + resumeListSize(); };
    if (m_journal.start(saveRoot, root.url(),
                        CompactJournalEntries(root, resume, saveRoot, resuming, m_stats.bytes(), &m_updates),
                        std::move(compaction)))
        m_context.journal = &m_journal;
}

void CrawlController::prepareCookies(bool resuming)
{
    // A resumed crawl keeps the session its first pages opened.
    if (!resuming || !m_cookies)
        m_cookies = std::make_shared<CookieJar>();
    const std::string& path = m_settings.cookieFile;
    if (path.empty())
        return;
    const CookieFileOutcome outcome = LoadCookieFile(path, *m_cookies);
    if (!outcome.readable) {
        Log("Cannot read the cookie file " + path + " - the crawl goes on without it");
        return;
    }
    // Each damaged line is logged and skipped; the readable rest still loads.
    for (std::size_t line : outcome.damaged)
        Log("Cookie file " + path + ", line " + std::to_string(line) + ": not a cookie line, skipped");
    Log("Read " + std::to_string(outcome.added) + " cookies from " + path, true);
}

void CrawlController::stop(bool abortNow)
{
    // Only the first stop of a running crawl records the stop tick and the request; later calls go
    // straight to halt.
    if (m_stopState.load() == StopState::Running) {
        m_stopTick.store(TickCount());
        m_stopRequested.store(true);
    }
    halt(abortNow);
}

void CrawlController::stopAfterFailure()
{
    // A failure records no stop request or tick and aborts at once.
    halt(true);
}

bool CrawlController::enforceTimeLimit()
{
    if (!timeLimitReached())
        return false;
    // Running transfers end too: a slow one would otherwise keep the crawl alive.
    if (stopState() != StopState::Aborting) {
        Log("Time limit exceeded.");
        stop(true);
    }
    return true;
}

bool CrawlController::transferMustEnd()
{
    (void)enforceTimeLimit();
    // Running goes on; Stopping lets a transfer finish for StopGraceMs after the stop tick, an
    // unsigned difference that survives tick wrap; Aborting ends it.
    switch (stopState()) {
    case StopState::Running:
        return false;
    case StopState::Stopping:
        return TickCount() - m_stopTick.load() >= StopGraceMs;
    case StopState::Aborting:
        break;
    }
    return true;
}

void CrawlController::halt(bool abortNow)
{
    const StopState expected = m_stopState.load();
    // Aborting is chosen when abortNow is set, when finishCurrentOnStop is off, or when the crawl
    // was no longer running; with the flag on, a first stop gives Stopping and a second gives
    // Aborting.
    const bool abort =
        abortNow || !m_settings.testFlag(Settings::finishCurrentOnStop) || expected != StopState::Running;
    m_stopState.store(abort ? StopState::Aborting : StopState::Stopping);
    // Every record still waiting in the queue moves to the resume list for a later start.
    std::vector<LinkRecord*> drained = m_queue.stopAndDrain();
    std::lock_guard lock(m_resumeLock);
    m_resumeList.insert(m_resumeList.end(), drained.begin(), drained.end());
}

void CrawlController::stopForLocalFailure(const std::string& reason)
{
    // exchange lets only the first failing worker log and stop the crawl.
    if (m_localWriteFailed.exchange(true))
        return;
    Log("Cannot write into the save folder " + m_context.naming.saveFolder + " (" + reason
        + "): the download stops, and the links left are kept for resuming.");
    stopAfterFailure();
}

bool CrawlController::queueLink(LinkRecord& record, std::chrono::milliseconds delay)
{
    // Every record is put to the filter before queueing; false means it was not fetched or queued
    // at all.
    ApplyFilterCheck(record);
    if (!record.shouldFetch())
        return false;
    // A delayed record goes through pushAfter; otherwise push gets the embedded flag.
    const bool queued = delay > std::chrono::milliseconds::zero()
        ? m_queue.pushAfter(&record, delay)
        : m_queue.push(&record, record.hasFlags(LinkFlag::Embedded));
    // A refused push parks the record but still returns true, which means the record wants
    // fetching.
    if (!queued)
        addToResumeList(&record);
    else if (m_context.journal)
        m_context.journal->queued(record, record.hasFlags(LinkFlag::Embedded) && delay <= delay.zero());
    return true;
}

void CrawlController::queueChildren(LinkRecord& page)
{
    // Only included pages with children and no no-follow are expanded, and only after the page
    // passes the filter again.
    if (!page.hasFlags(LinkFlag::Included) || page.childCount() == 0 || page.noFollow())
        return;
    if (!ApplyFilterCheck(page))
        return;
    const std::string text = "Downloading links from '" + page.url() + "'";
    Log(text, true);
    SetThreadStatus(text);
    for (TreeNode* node : page.children()) {
        auto* child = static_cast<LinkRecord*>(node);
        // After a stop, children are parked instead of queued when they want fetching, so a resume
        // picks them up.
        if (stopState() == StopState::Running)
            queueLink(*child);
        else if (child->shouldFetch())
            addToResumeList(child);
    }
}

bool CrawlController::running() const
{
    // True while at least one queue slot is active.
    return m_queue.active() > 0;
}

void CrawlController::waitForWorkers()
{
    std::vector<DownloadThread*> workers;
    {
        std::lock_guard lock(m_workerLock);
        // Pointers are gathered under the lock and joined outside it, since a worker that pushes
        // links reaches startWorker, which takes this lock.
        for (auto& worker : m_workers)
            if (worker)
                workers.push_back(worker.get());
    }
    for (DownloadThread* worker : workers)
        worker->join();
}

void CrawlController::addToResumeList(LinkRecord* record)
{
    // Parked records are written to the journal too, never as embedded, so a crashed crawl still
    // knows them.
    if (m_context.journal)
        m_context.journal->queued(*record, false);
    std::lock_guard lock(m_resumeLock);
    m_resumeList.push_back(record);
}

std::size_t CrawlController::resumeListSize() const
{
    std::lock_guard lock(m_resumeLock);
    return m_resumeList.size();
}

void CrawlController::clearResumeList()
{
    m_queue.clear();
    std::lock_guard lock(m_resumeLock);
    m_resumeList.clear();
}

std::string CrawlController::pendingText() const
{
    return CrawlStats::pendingText(m_queue.size(), resumeListSize());
}

std::int64_t CrawlController::millisecondsLeft() const
{
    // The unsigned tick difference is read as signed, so a passed deadline is negative even across
    // wrap: end 1000 and now 1500 give -500.
    return static_cast<std::int32_t>(m_endTick.load() - TickCount());
}

bool CrawlController::timeLimitReached() const
{
    // Only with the timeLimit setting on.
    return m_settings.testFlag(Settings::timeLimit) && millisecondsLeft() <= 0;
}

void CrawlController::notifyViews(int code, LinkRecord* record)
{
    std::lock_guard lock(m_viewLock);
    if (m_views)
        m_views->notify(code, record);
}

void CrawlController::workerFinished(int slot)
{
    // Any worker that releaseSlot does not report as the last one returns at once.
    if (!m_queue.releaseSlot(slot))
        return;
    // The last worker out, with nothing left to fetch in this run.
    if (m_settings.modernPages && m_settings.testFlag(Settings::adjustLinks)
        && m_settings.testFlag(Settings::saveToDisk))
        finishOfflineLinks();
    // The end-of-run writes come before the journal is settled and before the views hear of the
    // end.
    m_tree.partials().compact();
    finishPageLinks();
    finishRendering();
    finishWebArchive();
    if (m_context.journal) {
        // A crawl that ran to its end has nothing to continue, failed links or not: the next
        // crawl of the root is an update. Only a stopped crawl (or one that died) is continued.
        if (stopState() == StopState::Running && m_queue.size() == 0)
            m_journal.discard();
        else
            m_journal.close();
        m_context.journal = nullptr;
    }
    // The folder memory is unlinked and dropped, undoing what startCrawl set.
    m_context.folders = nullptr;
    m_folders.clear();
    // The views hear CrawlFinished last, after every write above.
    notifyViews(static_cast<int>(ViewCode::CrawlFinished), nullptr);
}

void CrawlController::finishWebArchive()
{
    if (!m_archive)
        return;
    // Only an archive that finishes has its index logged and is packaged; titles are looked up in
    // the registry by URL, empty when a URL is unknown.
    if (m_archive->finish()) {
        Log("Web archive index written to " + m_archive->indexPath(), true);
        (void)PackageCrawlArchive(m_settings, *m_archive, [this](const std::string& url) {
            const LinkRecord* record = m_tree.registry().find(url);
            return record ? record->title() : std::string();
        });
    }
    // The session options drop the recorder together with the archive.
    m_archive.reset();
    m_sessionOptions.recorder.reset();
}

void CrawlController::setRenderProgram(std::string path)
{
    std::lock_guard lock(m_renderLock);
    // A new program drops the current renderer; the next renderer() call starts one with this
    // path.
    m_renderProgram = std::move(path);
    m_renderer.reset();
}

RenderClient& CrawlController::renderer()
{
    std::lock_guard lock(m_renderLock);
    if (!m_renderer) {
        std::string program = m_renderProgram;
        // An empty path falls back to RenderProgram().
        if (program.empty())
            program = RenderProgram();
        m_renderer = std::make_unique<RenderClient>(std::move(program));
    }
    return *m_renderer;
}

void CrawlController::finishRendering()
{
    // The browser engine's memory goes back as soon as no page needs it.
    {
        std::lock_guard lock(m_renderLock);
        m_renderer.reset();
    }
    const int rendered = m_stats.rendered();
    const int failed = m_stats.renderFailures();
    // Nothing is logged when no page was rendered or failed; 1 rendered and 2 failed gives "1 page
    // rendered, 2 saved as fetched after the renderer failed".
    if (rendered == 0 && failed == 0)
        return;
    std::string text = std::to_string(rendered) + (rendered == 1 ? " page" : " pages") + " rendered";
    if (failed > 0)
        text += ", " + std::to_string(failed) + " saved as fetched after the renderer failed";
    Log(text);
}

void CrawlController::finishOfflineLinks()
{
    const std::uint32_t started = TickCount();
    const OfflineLinkCounts counts = MakeOfflineLinksFinal(m_tree);
    // The time is the tick difference in ms times 0.001, with two decimals: 1234 ms gives about
    // 1.23s.
    Log("Links checked in " + std::to_string(counts.copies) + " saved pages and style sheets, "
            + std::to_string(counts.rewritten) + " rewritten (" + std::to_string(counts.toUrls) + " to the live site, "
            + std::to_string(counts.toFiles) + " to saved files) in "
            + FormatDecimal((TickCount() - started) * 0.001, 2) + "s",
        true);
}

std::uint32_t CrawlController::scanOptions() const
{
    // What decides the links a scan reports and the references it writes.
    const std::uint32_t options = (m_settings.testFlag(Settings::adjustLinks) ? 0x1u : 0u)
        | (m_settings.modernPages ? 0x2u : 0u) | (m_settings.testFlag(Settings::keepLineEnds) ? 0x4u : 0u)
        | (m_settings.testFlag(Settings::stripHtmlTags) ? 0x8u : 0u);
    return options;
}

void CrawlController::finishPageLinks()
{
    PageLinkStore& links = m_tree.pageLinks();
    // The summary appears only when some page was replayed or some copy read again; a failed save
    // is logged either way.
    if (links.pagesReplayed() > 0 || links.copiesRescanned() > 0)
        Log("Links of " + std::to_string(links.pagesReplayed()) + " unchanged pages taken from "
                + std::string(PageLinkStore::FileName) + ", " + std::to_string(links.copiesRescanned())
                + " saved copies read again",
            true);
    if (!links.save())
        Log("Failed to write " + std::string(PageLinkStore::FileName), true);
}

bool CrawlController::startWorker(int slot)
{
    // Runs under the queue lock: the new thread's first take waits until push returns.
    std::lock_guard lock(m_workerLock);
    // The worker list grows to cover the slot; a slot number always maps to the same holder.
    if (m_workers.size() <= static_cast<std::size_t>(slot))
        m_workers.resize(static_cast<std::size_t>(slot) + 1);
    auto& holder = m_workers[static_cast<std::size_t>(slot)];
    if (holder)
        holder->join(); // the slot's last worker has already released it and is leaving
    // objectDelay applies only with fewer than two threads: maxThreads 1 gives each worker the
    // delay, 4 gives 0.
    const int delay = m_settings.maxThreads < 2 ? m_settings.objectDelay : 0;
    holder = std::make_unique<DownloadThread>(*this, slot, delay, workingOffline());
    // A thread that fails to start leaves the slot empty, and the queue sees false.
    if (!holder->start()) {
        holder.reset();
        return false;
    }
    return true;
}

} // namespace vorrabine
