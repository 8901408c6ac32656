#include "crawl/download_step.h"

#include "crawl/crawl_controller.h"
#include "crawl/crawl_journal.h"
#include "crawl/download_thread.h"
#include "crawl/link_tree.h"
#include "crawl/local_path.h"
#include "crawl/page_sniff.h"
#include "crawl/relative_reference.h"
#include "crawl/save_folder_memory.h"
#include "crawl/tick.h"
#include "crawl/view_sink.h"
#include "output/format.h"
#include "output/internet_shortcut.h"
#include "output/log.h"
#include "output/thread_status_table.h"
#include "platform/error_text.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace vorrabine {
namespace {

constexpr std::uint64_t FourGigabytes = 4ull * 1024 * 1024 * 1024;

std::string TodayForShortcut()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, " (%d %b %Y)", &local);
    return text;
}

// The name of the root page's shortcut: the title's, unless a shortcut of that name leads
// to another site's page (two sites whose start pages share a title), then "title (2)"...
std::string ShortcutName(const std::string& folder, const std::string& name, const std::string& target)
{
    constexpr int MostTries = 100;
    for (int n = 1; n <= MostTries; ++n) {
        std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        std::string path = folder;
        path.append("/").append(candidate).append(".url");
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            return candidate;
        if (ResolveShortcut(path) == target)
            return candidate;
    }
    return name;
}

} // namespace

DownloadStep::DownloadStep(CrawlController& controller, DownloadThread& worker, LinkRecord& record,
                           HttpConnection& connection)
    : m_controller(controller),
      m_worker(worker),
      m_record(record),
      m_connection(connection),
      m_settings(controller.settings())
{
}

DownloadStep::~DownloadStep() = default;

bool DownloadStep::run()
{
    bool ok = false;
    m_hadCopy = m_record.localModified() != FileTime{};
    ApplyFilterCheck(m_record);
    if (!m_record.shouldFetch()) {
        m_controller.stats().countRemoved();
        if (!m_record.hasFlags(LinkFlag::Included))
            m_record.setInfo("URL removed from download by user.");
    } else {
        try {
            SetThreadStatus("Downloading " + m_record.displayPath());
            bool ready = false;
            // Offline, a saved copy stands in for the network; without one the request
            // fails with the session's offline error.
            const bool fromCopy = m_settings.testFlag(Settings::resumeLocalFiles) || m_worker.offline()
                || m_record.hasFlags(LinkFlag::ListedUnchanged);
            if (fromCopy && m_record.localModified() != FileTime{}) {
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged);
                ready = true;
            } else if (robotsAllowed()) {
                ready = request();
            } else {
                m_refusedByRule = true;
            }
            // A record that ended at a redirect may have been failed meanwhile by the
            // worker that found the redirect closing a loop.
            if (!ready && m_redirectedToKnown) {
                ok = m_record.setStateUnlessFailed(LinkState::Complete);
                AdjustAncestorPendingCounts(m_record, -1);
            }
            if (ready) {
                ok = processObject();
                if (ok) {
                    m_record.setState(LinkState::Complete);
                    if (m_record.hasFlags(LinkFlag::Unchanged))
                        m_controller.stats().countUnchanged();
                    m_controller.tree().stubs().recordCompleted(m_record);
                    m_controller.stats().countCompleted(m_record.kind() == LinkKind::Binary);
                    if (&m_record == &m_controller.tree().root() && m_settings.useSitemaps)
                        readSitemaps();
                    m_controller.queueChildren(m_record);
                }
                AdjustAncestorPendingCounts(m_record, -1);
            }
        } catch (const NetworkFailure& failure) {
            networkFailure(failure.error);
            ok = false;
        } catch (const std::exception&) {
            Log("A serious unknown error occurred (exception).");
            ok = false;
        }
        if (!ok) {
            if (m_record.state() == LinkState::Redirected) {
                m_record.setState(LinkState::Pending);
                ok = true;
            } else {
                m_record.setState(LinkState::Failed);
            }
        }
    }
    // Read once: a record that ended at a redirect can be failed by another worker from
    // here on, and that worker then counts the failure.
    const LinkState ended = m_redirectedToKnown && ok ? LinkState::Complete : m_record.state();
    closeOutputFile();
    keepLinks();
    if (m_request)
        m_request->close();
    m_controller.notifyViews(static_cast<int>(ViewCode::RecordChanged), &m_record);
    if (ended == LinkState::Complete && m_record.context().journal)
        m_record.context().journal->done(m_record, m_networkBytesCounted);
    if (ended == LinkState::Failed) {
        m_controller.stats().countFailed();
        // The filters may turn the record away once its headers or first blocks are known.
        if (m_refusedByRule || m_record.hasFlags(LinkFlag::Excluded) || !m_record.hasFlags(LinkFlag::Included))
            m_controller.stats().countRefused();
    }
    noteUpdateOutcome();
    m_record.setThreadBuffer(nullptr);
    if (m_requeue && m_record.state() == LinkState::Pending)
        m_controller.queueLink(m_record, m_requeueDelay);
    return ok;
}

void DownloadStep::keepLinks()
{
    // Stamped after closing: closing may set the copy's times again.
    if (m_scannedLinks && m_record.state() == LinkState::Complete)
        m_controller.tree().pageLinks().keep(m_linksPath, *m_scannedLinks, m_untouchedStamp);
}

void DownloadStep::noteUpdateOutcome()
{
    UpdateTally& updates = m_controller.updates();
    if (!updates.active() || m_redirectedToKnown)
        return;
    UpdateOutcome outcome{};
    std::optional<LocalFileFacts> facts;
    if (m_record.state() == LinkState::Complete) {
        outcome = m_record.hasFlags(LinkFlag::Unchanged) ? UpdateOutcome::Unchanged
            : m_hadCopy                                  ? UpdateOutcome::Changed
                                                         : UpdateOutcome::New;
        if (m_untouchedStamp)
            facts = LocalFileFacts{m_untouchedStamp->size, m_untouchedStamp->modifiedSeconds()};
    } else if (m_record.state() == LinkState::Failed && !m_refusedByRule && !m_record.hasFlags(LinkFlag::Excluded)
               && m_record.hasFlags(LinkFlag::Included)) {
        const bool gone = m_hadCopy && (m_status == 404 || m_status == 410);
        outcome = gone ? UpdateOutcome::Gone : UpdateOutcome::Failed;
    } else {
        return;
    }
    updates.note(m_record, outcome, facts);
    // A crawl continued after a crash reports what its earlier part did too.
    if (CrawlJournal* journal = m_record.context().journal)
        journal->updateOutcome(m_record, outcome);
}

void DownloadStep::networkFailure(const InternetError& error)
{
    if (error.code == InternetError::TimedOut && retry("Timed out"))
        return;
    Log("Error downloading " + m_record.url() + " - " + error.text);
    m_record.setInfo(PrintableText(error.text));
    if (error.code == InternetError::CannotConnect && ConnectionFailureStopsCrawl(m_controller, m_record))
        m_controller.stopAfterFailure();
}

bool DownloadStep::processObject()
{
    m_record.setState(LinkState::Reading);
    m_record.setBytesRead(0);
    m_record.setTitle("");
    m_controller.notifyViews(static_cast<int>(ViewCode::RecordChanged), &m_record);
    m_record.setStartTick(TickCount());

    bool resume = false;
    bool unchanged = false;
    const bool opened = !takeKeptLinks() && openOutputFile();
    if (!opened && m_output.failure() != 0)
        return writeFailed();
    if (opened) {
        const std::uint64_t localSize = m_output.size();
        const std::uint64_t announced = m_record.contentLength();
        // A generic byte stream is a movie only when it begins like one; the copy held
        // says which, so that any other such file can be resumed.
        if (m_record.kind() == LinkKind::Flash && localSize >= 3
            && m_record.contentType() == "application/octet-stream") {
            char head[3] = {};
            if (m_output.read(head, sizeof head) == sizeof head && std::string_view(head, 3) != "FWS")
                m_record.setKind(LinkKind::Binary);
            (void)m_output.seek(0);
        }
        const bool binary = m_record.kind() == LinkKind::Binary;
        // A coded body's decoded length is not known before it is read: nothing to
        // compare the local size with.
        const bool lengthKnown = !m_request || !m_request->encoded();
        const std::optional<std::string> partialVersion = m_controller.tree().partials().versionOf(m_output.path());
        const bool partial = partialVersion.has_value();
        // A partial copy goes on only from the version it was begun from; a copy the
        // journal does not name carries the server's date when it was written.
        const bool sameVersion =
            partial ? !partialVersion->empty() && *partialVersion == responseVersion() : timesAgree();
        const bool answeredUnchanged = m_record.hasFlags(LinkFlag::Unchanged) && !partial;
        if (answeredUnchanged) {
            // The server (or, offline, the copy itself) says the copy is current: a page or
            // style sheet is read from it for its links, anything else needs no reading.
            m_record.addFlags(LinkFlag::FromLocalCopy);
            unchanged = m_record.kind() != LinkKind::Html && m_record.kind() != LinkKind::Css;
        } else if (m_settings.testFlag(Settings::resumePartialFiles) && lengthKnown && sameVersion) {
            const bool canResume =
                localSize > 0 && localSize < announced && (binary || !m_settings.testFlag(Settings::adjustLinks));
            if (canResume) {
                Log("Resuming " + m_record.object() + " (" + FormatSize(static_cast<std::int64_t>(localSize)) + " of "
                    + FormatSize(static_cast<std::int64_t>(announced)) + " already read)");
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Resumed);
                resume = true;
            } else if (localSize == announced && binary) {
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged);
                m_controller.tree().partials().end(m_output.path());
                unchanged = true;
            } else if (localSize > 0 && !partial && !binary) {
                // The server sent the page again with the date of the copy: the copy is read.
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged);
            }
        }
        // Decided before an old copy is emptied: GetRight may still fail to fetch it.
        if (!resume && !unchanged && !m_record.hasFlags(LinkFlag::FromLocalCopy)) {
            if (handToGetRight())
                return true;
            (void)m_output.truncate();
        }
    }

    bool ok = true;
    if (!unchanged) {
        m_writingBody = m_output.isOpen() && (resume || !m_record.hasFlags(LinkFlag::FromLocalCopy));
        // Noted before the first byte, so that a copy cut off by anything, a kill included,
        // is never taken for a whole one.
        if (m_writingBody)
            m_controller.tree().partials().begin(m_output.path(), responseVersion());
        ok = readBody(resume);
        // Bytes held back for a larger write must reach the disk before the file counts.
        if (ok && m_writingBody && !m_output.commit())
            return writeFailed();
        if (ok && m_writingBody && m_request) {
            // A later crawl asks whether this very copy is still current.
            m_controller.tree().index().setEntityTag(m_output.path(), m_record.url(),
                                                     m_request->header("ETag").value_or(std::string()));
        }
        if (ok) {
            m_writingBody = false;
            Log("Read file in " + FormatDecimal(m_record.elapsed() * 0.001, 2) + "s (" + m_record.url() + ")", true);
        }
    } else {
        m_record.addFlags(LinkFlag::Unchanged);
        m_record.setInfo("File unchanged");
    }
    if (ok && m_settings.testFlag(Settings::saveToDisk))
        afterSaving();
    return ok;
}

bool DownloadStep::handToGetRight()
{
    const std::uint64_t announced = m_record.contentLength();
    const std::uint64_t threshold = static_cast<std::uint64_t>(m_settings.getRightThreshold) * 1024;
    if (!m_settings.testFlag(Settings::useGetRight) || announced == 0
        || (announced <= threshold && announced < FourGigabytes))
        return false;
    if (m_settings.testFlag(Settings::getRightBinaryOnly) && m_record.kind() != LinkKind::Binary)
        return false;
    GetRightHandOff& getRight = m_controller.getRight();
    if (!getRight.isInstalled())
        return false;
    const std::string path = m_record.localPath();
    // The request stays open: when GetRight does not take the object, it is read here.
    // Closing removes a file that is still empty, so it does not stand in GetRight's way.
    closeOutputFile();
    const bool intoSite = !m_settings.testFlag(Settings::getRightOwnFolder);
    if (!getRight.submit(m_record.url(), intoSite ? &path : nullptr)) {
        (void)openOutputFile();
        return false;
    }
    m_record.addFlags(LinkFlag::HandedToGetRight);
    Log("File submitted to GetRight (" + m_record.url() + ")", true);
    return true;
}

bool DownloadStep::savesCopy() const
{
    if (!m_settings.testFlag(Settings::saveToDisk))
        return false;
    const std::string& types = m_settings.saveFileTypes;
    return m_settings.testFlag(Settings::saveAllTypes) || types.empty()
        || types.find(m_record.contentType()) != std::string::npos;
}

bool DownloadStep::openOutputFile()
{
    if (!savesCopy())
        return false;
    std::string error;
    const std::string path = m_record.localPath();
    if (path.empty())
        return false;
    if (!m_output.open(path, error, m_controller.context().folders))
        return false;
    if (m_record.kind() == LinkKind::Unknown && m_output.size() > 0) {
        char head[PageSniffBytes] = {};
        const std::size_t got = m_output.read(head, sizeof head);
        if (LooksLikePage(std::string_view(head, got)) || NamedAsPage(path))
            m_record.setKind(LinkKind::Html);
        else if (got >= 3 && head[0] == 'F' && head[1] == 'W' && head[2] == 'S')
            m_record.setKind(LinkKind::Flash);
        else
            m_record.setKind(LinkKind::Binary);
        (void)m_output.seek(0);
    }
    return true;
}

bool DownloadStep::takeKeptLinks()
{
    if (!m_record.hasFlags(LinkFlag::Unchanged) || !m_controller.keptLinksUsable() || !savesCopy())
        return false;
    // A record of unknown kind is a page when its name says so, as when its copy is read;
    // anything else needs the copy's first bytes.
    const std::string path = m_record.localPath();
    LinkKind kind = m_record.kind();
    if (kind == LinkKind::Unknown && NamedAsPage(path))
        kind = LinkKind::Html;
    if (path.empty() || (kind != LinkKind::Html && kind != LinkKind::Css)
        || m_controller.tree().partials().versionOf(path))
        return false;
    CopyStamp stamp;
    m_keptLinks = m_controller.tree().pageLinks().linksOf(path, &stamp);
    if (!m_keptLinks)
        return false;
    m_untouchedStamp = stamp;
    m_record.setKind(kind);
    m_record.addFlags(LinkFlag::FromLocalCopy);
    return true;
}

void DownloadStep::closeOutputFile()
{
    if (!m_output.isOpen())
        return;
    const std::string path = m_output.path();
    if (m_writingBody && !KeepsPartialCopy(m_record.kind(), m_controller.context().naming)) {
        m_output.discard();
        m_controller.tree().partials().end(path);
        return;
    }
    const FileTime modified = m_record.serverModified();
    m_output.close(modified == FileTime{} ? std::nullopt : std::optional<FileTime>(modified));
    if (!m_writingBody)
        m_controller.tree().partials().end(path);
}

bool DownloadStep::writeFailed()
{
    const int code = m_output.failure() != 0 ? m_output.failure() : EIO;
    const std::string reason = ErrorText(code);
    const std::string text = m_output.isOpen()
        ? "Failed to write " + m_record.localPath() + " (" + reason + ")."
        : "Failed to open output file for " + m_record.displayPath() + " (" + reason + ").";
    Log(text);
    m_record.setInfo(text);
    m_controller.stats().countWriteFailure();
    // A copy cut short is removed, so that no later crawl takes it for a whole one.
    if (m_output.isOpen()) {
        const std::string path = m_output.path();
        m_output.discard();
        m_controller.tree().partials().end(path);
    }
    m_writingBody = false;
    // Writing the other copies fails the same way: nothing is gained by going on.
    if (code == ENOSPC || code == EDQUOT || code == EROFS || code == EIO || code == EFBIG)
        m_controller.stopForLocalFailure(reason);
    return false;
}

std::string DownloadStep::responseVersion() const
{
    if (!m_request)
        return {};
    if (std::optional<std::string> tag = m_request->header("ETag"); tag && !tag->empty())
        return *tag;
    return m_request->header("Last-Modified").value_or(std::string());
}

bool DownloadStep::hasLocalCopy() const
{
    if (!m_settings.testFlag(Settings::saveToDisk))
        return false;
    const std::string path = m_record.localPath();
    if (path.empty())
        return false;
    SaveFolderMemory* folders = m_controller.context().folders;
    if (folders && folders->presence(path) == SaveFolderMemory::Presence::Absent)
        return false;
    std::error_code error;
    return std::filesystem::file_size(path, error) > 0 && !error;
}

bool DownloadStep::timesAgree() const
{
    if (m_record.hasFlags(LinkFlag::Unchanged))
        return true;
    // Without a server time nothing says the copy is current.
    if (m_record.serverModified() == FileTime{})
        return false;
    // A copy carries the server's time to the second (two seconds on FAT media); an
    // object changed a whole number of minutes later is another version.
    using namespace std::chrono;
    const auto difference = duration_cast<milliseconds>(m_record.localModified() - m_record.serverModified());
    return difference <= seconds(2) && difference >= seconds(-2);
}

void DownloadStep::afterSaving()
{
    if (m_record.hasFlags(LinkFlag::HandedToGetRight))
        return;
    const std::string root = SaveRoot(m_controller.context().naming);
    if (!m_record.parentRecord() && m_record.hasFlags(LinkFlag::BytesWritten)) {
        std::string title = m_record.title();
        std::string name = SanitiseFileName(title);
        if (name.empty())
            name = SanitiseFileName("Untitled page on " + m_record.host());
        if (m_settings.testFlag(Settings::dateInFolderName))
            name += TodayForShortcut();
        std::string folder = root;
        if (folder.empty())
            folder = ".";
        const std::string target = m_record.localPath();
        if (!WriteInternetShortcut(folder, ShortcutName(folder, name, target), target))
            Log("Failed to write the shortcut for " + m_record.url(), true);
    }
    // A page that forbids following its links keeps that message.
    if (m_record.noFollow())
        return;
    const std::string relative = RelativeReference(root + "/", m_record.localPath());
    if (m_record.hasFlags(LinkFlag::FromLocalCopy) && !m_record.hasFlags(LinkFlag::Resumed))
        m_record.setInfo("Read local file " + m_record.localPath());
    else if (m_record.hasFlags(LinkFlag::Resumed))
        m_record.setInfo("Resumed as " + relative);
    else if (m_record.hasFlags(LinkFlag::Unchanged))
        return;
    else if (m_record.hasFlags(LinkFlag::BytesWritten))
        m_record.setInfo((m_rendered ? "Rendered and saved as " : "Saved as ") + relative);
    else
        m_record.setInfo("Downloaded " + relative);
}

} // namespace vorrabine
