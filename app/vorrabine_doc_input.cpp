// The roads into a download: Open input, the batch's next entry, and the end of a crawl.

#include "app/vorrabine_doc.h"

#include "app/exit_codes.h"
#include "crawl/crawl_controller.h"
#include "crawl/crawl_stats.h"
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
    DocumentListener& listener = this->listener();
    result.text = std::string(text);
    if (readProfile(result.text)) {
        result.kind = InputKind::Profile;
        result.text = m_controller.tree().root().url();
        filterReplaced();
    } else if (readBatchFile(result.text)) {
        result.kind = InputKind::Batch;
        listener.batchListChanged(m_batch.entries());
    } else {
        // A URL replaces the current download: asked about even when it starts at once.
        if (!confirmClear())
            return result;
        result.kind = InputKind::Url;
        (void)setRoot(result.text, false);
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
    const std::size_t index = m_batch.nextEntry();
    std::optional<std::string> entry = m_batch.takeNextEntry(m_controller.stopState() != StopState::Running);
    if (!entry)
        return false;
    std::string url = std::move(*entry);
    if (readProfile(url))
        url = m_controller.tree().root().url();
    const bool started = startDownload(url);
    if (started)
        m_runningEntry = index;
    listener().batchEntryChanged(index, started ? BatchEntryState::Running : BatchEntryState::NotStarted);
    return started;
}

void CVorrabineDoc::batchEntryEnded(CrawlOutcome outcome)
{
    const std::size_t index = *m_runningEntry;
    m_runningEntry.reset();
    listener().batchEntryChanged(
        index, outcome == CrawlOutcome::Complete ? BatchEntryState::Complete : BatchEntryState::Aborted);
    // The last entry's summary follows "Download complete" at the batch's end.
    if (outcome == CrawlOutcome::Complete && m_batch.nextEntry() < m_batch.entries().size()) {
        Log("Batch entry " + std::to_string(index + 1) + " of " + std::to_string(m_batch.entries().size())
            + " complete: " + m_batch.entries()[index]);
        Log(m_controller.stats().summaryText());
    }
}

void CVorrabineDoc::batchChanged()
{
    listener().batchListChanged(m_batch.entries());
}

void CVorrabineDoc::removeBatchEntry(std::size_t index)
{
    if (m_downloading)
        return;
    m_batch.remove(index);
    batchChanged();
}

void CVorrabineDoc::moveBatchEntry(std::size_t index, std::size_t to)
{
    if (m_downloading)
        return;
    m_batch.move(index, to);
    batchChanged();
}

void CVorrabineDoc::endBatch()
{
    if (m_downloading || m_batch.entries().empty())
        return;
    m_batch.clear();
    batchChanged();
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
    if (m_runningEntry)
        batchEntryEnded(m_controller.stopState() == StopState::Running ? CrawlOutcome::Complete
                                                                       : CrawlOutcome::Aborted);
    if (nextEntry()) {
        end.kind = CrawlEnd::Kind::NextEntryStarted;
        return end;
    }
    m_batch.resetPosition();

    end.kind = CrawlEnd::Kind::Finished;
    end.outcome = FinishCrawl(m_controller);
    const bool aborted = end.outcome != CrawlOutcome::Complete;
    listener().crawlEnded(end.outcome);
    (m_hooks.endActions ? *m_hooks.endActions : m_noEndActions).run(aborted);
    m_downloading = false;
    if (m_hooks.commandLineMode)
        end.exitCode = ExitCodeFor(m_result);
    m_result = CrawlResult::Complete;
    return end;
}

} // namespace vorrabine
