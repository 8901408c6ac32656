/*
 * Runs one crawl worker on its own thread. start() launches run(), which tags the thread with its
 * slot and drives loop(). However loop() ends, run() then drops the connection, marks the worker
 * finished and tells the controller. loop() takes records from the controller's pending queue;
 * each is either kept on the resume list or given a connection by obtainConnection() and handed to
 * a DownloadStep. The session is made on the first connection and kept for the object's life,
 * while the connection is replaced whenever host, port or scheme change.
 */
#include "crawl/download_thread.h"

#include "crawl/crawl_controller.h"
#include "crawl/download_step.h"
#include "crawl/view_sink.h"
#include "output/format.h"
#include "output/log.h"
#include "output/thread_status_table.h"

#include <chrono>
#include <strings.h>

namespace vorrabine {
namespace {

// Granularity of the wait between objects: the time left is rechecked and the status redrawn each
// 100 ms, and the wait ends as soon as queue.pause() returns false.
constexpr auto DelayStep = std::chrono::milliseconds(100);

} // namespace

std::string SessionAgent()
{
    // Major plus minor tenths, printed with one decimal: major 2 and minor 3 give "2.3".
    return "Vorrabine v" + FormatDecimal(VORRABINE_VERSION_MAJOR + VORRABINE_VERSION_MINOR / 10.0, 1)
        + " - vorrabine.tallmoor.example";
}

DownloadThread::DownloadThread(CrawlController& controller, int slot, int delaySeconds, bool offline)
    : m_controller(controller), m_slot(slot), m_delaySeconds(delaySeconds), m_offline(offline)
{
}

DownloadThread::~DownloadThread()
{
    // Joining here keeps the thread from outliving the object its lambda captured; a thread never
    // started is not joinable, so nothing happens then.
    join();
}

bool DownloadThread::start()
{
    try {
        // The lambda captures this, so the object must stay in place until joined; std::thread
        // reports a failure to start by throwing std::system_error, turned here into false.
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DownloadThread::join()
{
    // A thread joining itself would throw, so a call from the worker thread does nothing.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void DownloadThread::run()
{
    setThreadSlot(m_slot);
    try {
        loop();
    } catch (...) {
        // Any exception is logged and swallowed so that the cleanup below still runs and the
        // controller still hears that this slot ended.
        Log("Unhandled error in Download thread.");
    }
    m_connection.reset();
    SetThreadStatus("Thread ended");
    // This release store pairs with the acquire load in finished(), so a reader that sees true
    // also sees what the thread wrote before; workerFinished comes after the flag.
    m_finished.store(true, std::memory_order_release);
    m_controller.workerFinished(m_slot);
}

void DownloadThread::loop()
{
    PendingQueue& queue = m_controller.queue();
    // A queue already stopped ends the worker before it shows any status.
    if (queue.stopped())
        return;
    SetThreadStatus("Initialising thread");
    const Settings& settings = m_controller.settings();
    while (!queue.stopped()) {
        LinkRecord* record = queue.take(m_slot);
        if (!record)
            break;
        (void)m_controller.enforceTimeLimit();
        // The time limit is enforced before the stop state is read, so a record taken just as the
        // limit runs out is kept for resume instead of downloaded.
        if (m_controller.stopState() != StopState::Running) {
            // Taken just as the crawl stopped: keep it for the next resume.
            m_controller.addToResumeList(record);
        } else {
            HttpConnection* connection = obtainConnection(*record);
            if (!connection) {
                // When the controller judges that this failure ends the crawl, the record is left
                // untouched and the loop ends; otherwise only this record is marked Failed,
                // counted, kept for resume and shown to the views.
                if (ConnectionFailureStopsCrawl(m_controller, *record)) {
                    m_controller.stopAfterFailure();
                    break;
                }
                record->setState(LinkState::Failed);
                record->setInfo("No connection could be made to " + record->host());
                m_controller.stats().countFailed();
                m_controller.addToResumeList(record);
                m_controller.notifyViews(static_cast<int>(ViewCode::RecordChanged), record);
            } else {
                RunReleaseCheck(m_controller, *m_session, *record, m_controller.releaseAnnouncer());
                // The worker's buffer is emptied and lent to the record, so each download starts
                // with no text or read length left from the one before.
                m_buffer.outputText.clear();
                m_buffer.readLength = 0;
                record->setThreadBuffer(&m_buffer);
                DownloadStep step(m_controller, *this, *record, *connection);
                // A step that returns false puts the record on the resume list; the delay between
                // objects follows either way.
                if (!step.run())
                    m_controller.addToResumeList(record);
                waitBetweenObjects();
            }
        }
        // The pause spares the servers; a Stop ends it at once.
        if (settings.workerPause > 0)
            (void)queue.pause(std::chrono::milliseconds(settings.workerPause));
    }
}

void DownloadThread::waitBetweenObjects()
{
    if (m_delaySeconds <= 0)
        return;
    // The status shows whole seconds left, truncated by duration_cast: 2.9 s left shows "2s".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(m_delaySeconds);
    PendingQueue& queue = m_controller.queue();
    while (queue.pause(DelayStep)) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            break;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
        SetThreadStatus("Waiting between objects (" + std::to_string(seconds) + "s remaining)...");
    }
}

HttpConnection* DownloadThread::obtainConnection(const LinkRecord& record)
{
    SetThreadStatus("Initialising connection");
    const std::string host = record.host();
    const std::uint16_t port = record.port();
    const bool https = strncasecmp(record.url().c_str(), "https:", 6) == 0;
    // The held connection is reused only when server name (compared without case), port and scheme
    // all match; otherwise it is dropped before a new one is opened.
    if (m_connection
        && (strcasecmp(m_connection->server().c_str(), host.c_str()) != 0 || m_connection->port() != port
            || m_connection->https() != https))
        m_connection.reset();
    if (m_connection)
        return m_connection.get();
    // Made once per worker from the controller's options, this worker's offline flag and the
    // low-speed settings as they stand now; only mustEnd asks the controller afresh each time it
    // is called.
    if (!m_session) {
        SessionOptions options = m_controller.sessionOptions();
        options.offline = m_offline;
        options.limits.lowSpeedLimit = m_controller.settings().lowSpeedLimit;
        options.limits.lowSpeedTime = std::chrono::seconds(m_controller.settings().lowSpeedTime);
        // Captures the controller by reference, so the controller must outlive the session.
        options.limits.mustEnd = [&controller = m_controller] { return controller.transferMustEnd(); };
        m_session = std::make_unique<InternetSession>(options);
    }
    ConnectionResult result = m_session->openConnection(host, port, https);
    if (!result.connection) {
        if (result.error.code == InternetError::TimedOut)
            Log("Timed out connecting to " + host);
        else
            Log("Error connecting to " + host + " - " + result.error.text);
        // Null after logging; the caller decides whether the crawl stops.
        return nullptr;
    }
    m_connection = std::move(result.connection);
    return m_connection.get();
}

} // namespace vorrabine
