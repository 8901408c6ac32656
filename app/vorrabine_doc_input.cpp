// The roads into a download: Open input, the batch's next entry, and the end of a crawl.

#include "app/vorrabine_doc.h"

#include "app/exit_codes.h"
#include "crawl/crawl_controller.h"
#include "output/log.h"
#include "resources/string_table.h"

namespace vorrabine {
namespace {

// "Read %d entries in batch file '%s'." with its two values.
std::string batchReadEntry(std::size_t count, const std::string& path)
{
    std::string text(LoadString(BatchReadText));
    if (const std::size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

} // namespace

bool CVorrabineDoc::readBatchFile(const std::string& path)
{
    const std::size_t count = m_batch.readFile(path);
    if (count == 0)
        return false;
    Log(batchReadEntry(count, path), true);
    return true;
}

OpenInputResult CVorrabineDoc::openInput(std::string_view text, bool startNow)
{
    OpenInputResult result;
    if (m_downloading)
        return result;
    DocumentListener& listener = m_hooks.listener ? *m_hooks.listener : m_noListener;
    result.text = std::string(text);
    if (readProfile(result.text)) {
        result.kind = InputKind::Profile;
        result.text = m_controller.tree().root().url();
        filterReplaced();
    } else if (readBatchFile(result.text)) {
        result.kind = InputKind::Batch;
        listener.batchListChanged(m_batch.entries());
    } else {
        result.kind = InputKind::Url;
        (void)setRoot(result.text, !startNow);
    }
    updateTitle();
    m_history.insertAtTop(result.text);
    listener.urlBoxSelected(result.text);
    if (startNow)
        result.started = go(result.text);
    return result;
}

bool CVorrabineDoc::nextEntry()
{
    std::optional<std::string> entry = m_batch.takeNextEntry(m_controller.stopState() != StopState::Running);
    if (!entry)
        return false;
    std::string url = std::move(*entry);
    if (readProfile(url))
        url = m_controller.tree().root().url();
    return startDownload(url);
}

CrawlEnd CVorrabineDoc::handleCrawlFinished()
{
    CrawlEnd end;
    // A late notification of an earlier crawl, or one sent while another worker had
    // already been started, ends nothing.
    if (!m_downloading || m_controller.activeWorkers() > 0)
        return end;
    // The workers are on their way out; none may still touch the tree the next entry
    // replaces.
    m_controller.waitForWorkers();
    m_result = Worse(m_result, JudgeCrawl(m_controller));
    if (nextEntry()) {
        end.kind = CrawlEnd::Kind::NextEntryStarted;
        return end;
    }
    m_batch.resetPosition();

    end.kind = CrawlEnd::Kind::Finished;
    end.outcome = FinishCrawl(m_controller);
    const bool aborted = end.outcome != CrawlOutcome::Complete;
    (m_hooks.listener ? *m_hooks.listener : m_noListener).crawlEnded(end.outcome);
    (m_hooks.endActions ? *m_hooks.endActions : m_noEndActions).run(aborted);
    m_downloading = false;
    if (m_hooks.commandLineMode)
        end.exitCode = ExitCodeFor(m_result);
    m_result = CrawlResult::Complete;
    return end;
}

} // namespace vorrabine
