/*
 * Runs one crawl from start to end. BeginCrawl puts a CrawlWaiter between the controller and the
 * views, so the waiter catches the crawl-finished notice while still passing every notice on.
 * RunCrawl waits on that waiter and stops the crawl if the time runs out. EndCrawl then waits for
 * the workers, gives the views their sink back and lets FinishCrawl log the result and any update
 * report.
 */
#include "crawl/crawl_run.h"

#include "crawl/crawl_controller.h"
#include "output/log.h"
#include "output/update_report.h"

#include <ctime>

namespace vorrabine {
namespace {

// "2026-12-17": the folder of the day's removed files.
std::string localDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r fills the caller's struct, so it avoids the shared static buffer that
    // std::localtime uses.
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// An update of an earlier copy says what it changed: a line in the log, and the report
// files in the save folder.
void reportUpdate(CrawlController& controller, bool complete)
{
    const std::string& saveRoot = controller.saveRoot();
    std::optional<UpdateReport> report = controller.updates().report(controller.tree(), saveRoot, complete);
    if (!report)
        return;
    if (controller.settings().removeGoneFiles && !report->gone.empty()) {
        const std::string day = localDay();
        // A move count of 0 converts to false, so the log line appears only when at least one file
        // was moved.
        if (const std::size_t moved = MoveGoneFiles(*report, saveRoot, day))
            Log("Moved " + std::to_string(moved) + " gone files to " + saveRoot + "/" + std::string(RemovedFolderName)
                + "/" + day);
    }
    Log(UpdateSummaryLine(*report));
    if (!WriteUpdateReport(*report, saveRoot))
        Log("Cannot write the update report into " + saveRoot);
}

} // namespace

void CrawlWaiter::notify(int code, LinkRecord* record)
{
    // Every notice goes on to the views first, so they have seen the finish before a waiting
    // thread wakes.
    if (m_next)
        m_next->notify(code, record);
    if (code == static_cast<int>(ViewCode::CrawlFinished)) {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }
}

void CrawlWaiter::arm()
{
    std::lock_guard lock(m_lock);
    // BeginCrawl arms the waiter before calling startCrawl, because arming afterwards could erase
    // a finish that arrived at once.
    m_finished = false;
}

bool CrawlWaiter::wait(std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(m_lock);
    if (!timeout) {
        m_changed.wait(lock, [this] { return m_finished; });
        return true;
    }
    // With a predicate, wait_for returns false only when the time ran out and the crawl had not
    // finished.
    return m_changed.wait_for(lock, *timeout, [this] { return m_finished; });
}

CrawlOutcome FinishCrawl(CrawlController& controller)
{
    // The stop state is read here, before resetStopState below clears it; any stop at all makes
    // the outcome Aborted.
    const bool complete = controller.stopState() == StopState::Running;
    Log(complete ? "Download complete" : "Download aborted.");
    Log(controller.stats().summaryText());
    reportUpdate(controller, complete);
    controller.resetStopState();
    return complete ? CrawlOutcome::Complete : CrawlOutcome::Aborted;
}

bool BeginCrawl(CrawlController& controller, std::string_view rootUrl, CrawlWaiter& waiter)
{
    controller.setViewSink(&waiter);
    controller.applySettings();
    bool started = true;
    // Only a different root resets the root, the resume list and the robots rules; the same root
    // keeps them, so the crawl resumes.
    if (controller.tree().root().url() != rootUrl) {
        controller.clearResumeList();
        started = controller.tree().setRoot(rootUrl);
        controller.robots().clear();
    }
    waiter.arm();
    if (started && !controller.startCrawl()) {
        controller.waitForWorkers();
        started = false;
    }
    if (!started) {
        controller.setViewSink(waiter.next());
        Log("Nothing to do! (perhaps no links matched the filter criteria?)");
    }
    return started;
}

CrawlOutcome EndCrawl(CrawlController& controller, CrawlWaiter& waiter)
{
    controller.waitForWorkers();
    controller.setViewSink(waiter.next());
    return FinishCrawl(controller);
}

CrawlOutcome RunCrawl(CrawlController& controller, std::string_view rootUrl,
                      std::optional<std::chrono::milliseconds> timeout, ViewSink* views)
{
    CrawlWaiter waiter(views);
    if (!BeginCrawl(controller, rootUrl, waiter))
        return CrawlOutcome::NothingToDo;
    if (!waiter.wait(timeout)) {
        // After a time-out the crawl is told to stop, and the wait then goes on without limit for
        // its finish, so EndCrawl never runs while the crawl is still going.
        controller.stop(true);
        waiter.wait(std::nullopt);
    }
    return EndCrawl(controller, waiter);
}

} // namespace vorrabine
