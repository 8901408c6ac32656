#include "crawl/crawl_run.h"

#include "crawl/crawl_controller.h"
#include "output/log.h"

namespace vorrabine {

void CrawlWaiter::notify(int code, LinkRecord* record)
{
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
    m_finished = false;
}

bool CrawlWaiter::wait(std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(m_lock);
    if (!timeout) {
        m_changed.wait(lock, [this] { return m_finished; });
        return true;
    }
    return m_changed.wait_for(lock, *timeout, [this] { return m_finished; });
}

CrawlOutcome FinishCrawl(CrawlController& controller)
{
    const bool complete = controller.stopState() == StopState::Running;
    Log(complete ? "Download complete" : "Download aborted.");
    Log(controller.stats().summaryText());
    controller.resetStopState();
    return complete ? CrawlOutcome::Complete : CrawlOutcome::Aborted;
}

CrawlOutcome RunCrawl(CrawlController& controller, std::string_view rootUrl,
                      std::optional<std::chrono::milliseconds> timeout, ViewSink* views)
{
    CrawlWaiter waiter(views);
    controller.setViewSink(&waiter);
    controller.applySettings();
    if (controller.tree().root().url() != rootUrl) {
        controller.clearResumeList();
        if (!controller.tree().setRoot(rootUrl)) {
            controller.setViewSink(views);
            Log("Nothing to do! (perhaps no links matched the filter criteria?)");
            return CrawlOutcome::NothingToDo;
        }
        controller.robots().clear();
    }
    waiter.arm();
    if (!controller.startCrawl()) {
        controller.waitForWorkers();
        controller.setViewSink(views);
        Log("Nothing to do! (perhaps no links matched the filter criteria?)");
        return CrawlOutcome::NothingToDo;
    }
    if (!waiter.wait(timeout)) {
        controller.stop(true);
        waiter.wait(std::nullopt);
    }
    controller.waitForWorkers();
    controller.setViewSink(views);
    return FinishCrawl(controller);
}

} // namespace vorrabine
