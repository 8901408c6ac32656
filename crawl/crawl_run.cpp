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

bool BeginCrawl(CrawlController& controller, std::string_view rootUrl, CrawlWaiter& waiter)
{
    controller.setViewSink(&waiter);
    controller.applySettings();
    bool started = true;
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
        controller.stop(true);
        waiter.wait(std::nullopt);
    }
    return EndCrawl(controller, waiter);
}

} // namespace vorrabine
