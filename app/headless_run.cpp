#include "app/headless_run.h"

#include "app/application_startup.h"
#include "app/crawl_finished_signal.h"
#include "app/terminal_password.h"
#include "crawl/crawl_controller.h"
#include "output/log_queue.h"
#include "platform/network_state.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr auto ProgressPeriod = std::chrono::milliseconds(250);

std::atomic<int> g_interrupts{0};

// Ctrl-C and a closed terminal stop the crawl (running files finish; a second one aborts
// them); a termination request, which waits for no file, aborts at once. Either way what
// can be resumed is kept.
extern "C" void OnInterrupt(int signal)
{
    g_interrupts.fetch_add(signal == SIGTERM ? 2 : 1);
}

// Standard error carries the log; the progress line shares it on a terminal and is
// wiped before each log line.
class Console {
public:
    explicit Console(bool terminal) : m_terminal(terminal) {}

    void logLine(std::string_view text)
    {
        std::lock_guard lock(m_lock);
        wipe();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }

    void progress(const std::string& text)
    {
        if (!m_terminal)
            return;
        std::lock_guard lock(m_lock);
        wipe();
        std::fprintf(stderr, "%s", text.c_str());
        m_shown = text.size();
        std::fflush(stderr);
    }

    void done()
    {
        std::lock_guard lock(m_lock);
        wipe();
    }

private:
    void wipe()
    {
        if (m_shown == 0)
            return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_shown), "");
        m_shown = 0;
    }

    std::mutex m_lock;
    bool m_terminal;
    std::size_t m_shown = 0;
};

// Waits for each crawl to finish and lets the document handle it (the next batch entry,
// or the end), answering Ctrl-C with a stop. Returns the exit status.
int RunToEnd(ApplicationStartup& app, CrawlFinishedSignal& finished, Console& console)
{
    CVorrabineDoc& document = app.document();
    CrawlController& controller = app.controller();
    int interruptsSeen = 0;
    for (;;) {
        if (finished.take(ProgressPeriod)) {
            console.done();
            const CrawlEnd end = document.handleCrawlFinished();
            if (end.exitCode)
                return *end.exitCode;
            if (!document.downloading())
                return ExitAborted; // nothing runs that could still finish
            continue;
        }
        const int interrupts = g_interrupts.load();
        if (interrupts != interruptsSeen) {
            interruptsSeen = interrupts;
            document.stopDownload(interrupts > 1);
        }
        console.progress(controller.pendingText() + ", " + CrawlStats::threadCountText(controller.activeWorkers())
                         + ", " + controller.stats().rateText());
    }
}

} // namespace

int RunHeadless(const CommandLine& commandLine)
{
    if (!commandLine.fileOrUrl) {
        std::fprintf(stderr, "%s", CommandLineUsage().c_str());
        return ExitUsage;
    }
    Console console(::isatty(STDERR_FILENO) != 0);
    LogQueue::instance().setListener([&console](std::string_view text) { console.logLine(text); });

    int status = ExitAborted;
    CrawlFinishedSignal finished;
    {
        StartupOptions startupOptions;
        startupOptions.commandLine = commandLine;
        // Working offline holds for a command-line run too: the mark is the desktop's. The
        // run watches no connection, so it needs no network layer.
        NetworkState network(nullptr);
        StartupHooks hooks;
        hooks.views = &finished;
        hooks.network = &network;
        hooks.askPassword = ReadPasswordFromTerminal;
        ApplicationStartup app(std::move(startupOptions), std::move(hooks));

        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, OnInterrupt);
        const StartupResult started = app.start();
        if (started.downloadStarted)
            status = RunToEnd(app, finished, console);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        console.done();
        app.shutdown();
    }
    LogQueue::instance().setListener({});
    return status;
}

} // namespace vorrabine
