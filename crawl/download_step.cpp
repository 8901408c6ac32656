#include "crawl/download_step.h"

#include "crawl/crawl_controller.h"
#include "crawl/download_thread.h"
#include "crawl/link_tree.h"
#include "crawl/local_path.h"
#include "crawl/page_sniff.h"
#include "crawl/relative_reference.h"
#include "crawl/tick.h"
#include "crawl/view_sink.h"
#include "output/format.h"
#include "output/internet_shortcut.h"
#include "output/log.h"
#include "output/thread_status_table.h"

#include <chrono>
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

} // namespace

DownloadStep::DownloadStep(CrawlController& controller, DownloadThread& worker, LinkRecord& record,
                           HttpConnection& connection)
    : m_controller(controller)
    , m_worker(worker)
    , m_record(record)
    , m_connection(connection)
    , m_settings(controller.settings())
{
}

DownloadStep::~DownloadStep() = default;

bool DownloadStep::run()
{
    bool ok = false;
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
            const bool fromCopy = m_settings.testFlag(Settings::resumeLocalFiles) || m_worker.offline();
            if (fromCopy && m_record.localModified() != FileTime{}) {
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged);
                ready = true;
            } else if (robotsAllowed()) {
                ready = request();
            } else {
                m_refusedByRule = true;
            }
            if (!ready && m_redirectedToKnown) {
                m_record.setState(LinkState::Complete);
                AdjustAncestorPendingCounts(m_record, -1);
                ok = true;
            }
            if (ready) {
                ok = processObject();
                if (ok) {
                    m_record.setState(LinkState::Complete);
                    m_controller.tree().stubs().recordCompleted(m_record);
                    m_controller.stats().countCompleted(m_record.kind() == LinkKind::Binary);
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
    closeOutputFile();
    if (m_request)
        m_request->close();
    m_controller.notifyViews(static_cast<int>(ViewCode::RecordChanged), &m_record);
    if (m_record.state() == LinkState::Failed) {
        m_controller.stats().countFailed();
        // The filters may turn the record away once its headers or first blocks are known.
        if (m_refusedByRule || m_record.hasFlags(LinkFlag::Excluded) || !m_record.hasFlags(LinkFlag::Included))
            m_controller.stats().countRefused();
    }
    m_record.setThreadBuffer(nullptr);
    if (m_requeue && m_record.state() == LinkState::Pending)
        m_controller.queueLink(m_record, m_requeueDelay);
    return ok;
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
    if (openOutputFile()) {
        const std::uint64_t localSize = m_output.size();
        const std::uint64_t announced = m_record.contentLength();
        const bool binary = m_record.kind() == LinkKind::Binary;
        // A coded body's decoded length is not known before it is read: nothing to
        // compare the local size with.
        const bool lengthKnown = !m_request || !m_request->encoded();
        if (m_record.hasFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged) && binary) {
            unchanged = true;
        } else if (m_settings.testFlag(Settings::resumePartialFiles) && lengthKnown
                   && (timesAgree() || m_record.hasFlags(LinkFlag::Unchanged))) {
            const bool canResume = localSize > 0 && localSize < announced
                && (binary || !m_settings.testFlag(Settings::adjustLinks));
            if (canResume) {
                Log("Resuming " + m_record.object() + " (" + FormatSize(static_cast<std::int64_t>(localSize)) + " of "
                    + FormatSize(static_cast<std::int64_t>(announced)) + " already read)");
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Resumed);
                resume = true;
            } else if (localSize == announced && binary) {
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged);
                unchanged = true;
            } else if (localSize > 0) {
                m_record.addFlags(LinkFlag::FromLocalCopy | LinkFlag::Unchanged);
            }
        } else if (m_record.hasFlags(LinkFlag::Unchanged) && localSize > 0) {
            // The server said the object has not changed: its links are read from the copy.
            m_record.addFlags(LinkFlag::FromLocalCopy);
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
        ok = readBody(resume);
        // Bytes held back for a larger write must reach the disk before the file counts.
        if (ok && m_writingBody && !m_output.flush())
            ok = writeFailed();
        if (ok) {
            m_writingBody = false;
            Log("Read file in " + FormatDecimal(m_record.elapsed() * 0.001, 2) + "s (" + m_record.url() + ")", true);
        }
    } else {
        m_controller.stats().countUnchanged();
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

bool DownloadStep::openOutputFile()
{
    if (!m_settings.testFlag(Settings::saveToDisk))
        return false;
    const std::string& types = m_settings.saveFileTypes;
    const bool wanted = m_settings.testFlag(Settings::saveAllTypes) || types.empty()
        || types.find(m_record.contentType()) != std::string::npos;
    if (!wanted)
        return false;
    std::string error;
    const std::string path = m_record.localPath();
    if (path.empty())
        return false;
    if (!m_output.open(path, error)) {
        // The object is still read for its links; the crawl reports that it missed a file.
        Log("Failed to open output file for " + m_record.displayPath() + " (" + error.substr(0, 256) + ").");
        m_controller.stats().countWriteFailure();
        return false;
    }
    if (m_record.localModified() == FileTime{} && m_output.size() > 0)
        if (std::optional<FileTime> when = FileModifiedTime(path))
            m_record.setLocalModified(*when);
    if (m_record.kind() == LinkKind::Unknown && m_output.size() > 0) {
        char head[PageSniffBytes] = {};
        const std::size_t got = m_output.read(head, sizeof head);
        if (LooksLikePage(std::string_view(head, got)))
            m_record.setKind(LinkKind::Html);
        else if (got >= 3 && head[0] == 'F' && head[1] == 'W' && head[2] == 'S')
            m_record.setKind(LinkKind::Flash);
        else
            m_record.setKind(LinkKind::Binary);
        (void)m_output.seek(0);
    }
    return true;
}

void DownloadStep::closeOutputFile()
{
    if (!m_output.isOpen())
        return;
    if (m_writingBody && !KeepsPartialCopy(m_record.kind(), m_controller.context().naming)) {
        m_output.discard();
        return;
    }
    const FileTime modified = m_record.serverModified();
    m_output.close(modified == FileTime{} ? std::nullopt : std::optional<FileTime>(modified));
}

bool DownloadStep::hasLocalCopy() const
{
    if (!m_settings.testFlag(Settings::saveToDisk))
        return false;
    const std::string path = m_record.localPath();
    std::error_code error;
    return !path.empty() && std::filesystem::file_size(path, error) > 0 && !error;
}

bool DownloadStep::timesAgree() const
{
    if (m_record.hasFlags(LinkFlag::Unchanged))
        return true;
    // Without a server time nothing says the copy is current: a copy whose own time
    // happened to be a whole number of minutes would otherwise pass for it.
    if (m_record.serverModified() == FileTime{})
        return false;
    using namespace std::chrono;
    const auto difference = duration_cast<duration<double>>(m_record.localModified() - m_record.serverModified());
    const auto seconds = static_cast<long long>(difference.count() < 0 ? difference.count() - 0.5 : difference.count() + 0.5);
    const long long remainder = seconds % 60;
    return remainder >= -1 && remainder <= 1;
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
        if (!WriteInternetShortcut(folder, name, m_record.localPath()))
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
        m_record.setInfo("Saved as " + relative);
    else
        m_record.setInfo("Downloaded " + relative);
}

} // namespace vorrabine
