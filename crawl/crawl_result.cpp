/*
 * Judges an ended crawl by checking its counters and stop state in a fixed order and returning the
 * first result that applies.
 */
#include "crawl/crawl_result.h"

#include "crawl/crawl_controller.h"

namespace vorrabine {

CrawlResult JudgeCrawl(const CrawlController& controller)
{
    const CrawlStats& stats = controller.stats();
    if (stats.writeFailures() > 0)
        return CrawlResult::WriteFailed;
    if (controller.stopState() != StopState::Running && controller.stopRequested())
        return CrawlResult::Stopped;
    if (controller.tree().root().state() != LinkState::Complete)
        return CrawlResult::RootFailed;
    if (controller.stopState() != StopState::Running)
        return CrawlResult::Stopped;
    // Refused records are counted among the failed ones, so only failures beyond them make the
    // crawl LinksFailed; for example, 3 failed with 3 refused still gives Complete.
    if (stats.failed() > stats.refused())
        return CrawlResult::LinksFailed;
    return CrawlResult::Complete;
}

} // namespace vorrabine
