#include "app/headless_run.h"

#include "app/batch_file.h"
#include "app/profile_file.h"
#include "app/settings_store.h"
#include "crawl/crawl_controller.h"
#include "crawl/crawl_run.h"
#include "filters/filter_tree.h"
#include "output/format.h"
#include "output/log.h"
#include "output/log_file.h"
#include "output/log_queue.h"
#include "output/url_log.h"
#include "platform/data_protection.h"
#include "platform/shell_folders.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr auto ProgressPeriod = std::chrono::milliseconds(250);

std::atomic<int> g_interrupts{0};

extern "C" void OnInterrupt(int)
{
    g_interrupts.fetch_add(1);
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

bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Runs one crawl to its end, answering Ctrl-C with a stop (a second one aborts).
CrawlOutcome CrawlTo(CrawlController& controller, const std::string& url, Console& console)
{
    CrawlWaiter waiter;
    if (!BeginCrawl(controller, url, waiter))
        return CrawlOutcome::NothingToDo;
    int interruptsSeen = 0;
    while (!waiter.wait(ProgressPeriod)) {
        const int interrupts = g_interrupts.load();
        if (interrupts != interruptsSeen) {
            interruptsSeen = interrupts;
            controller.stop(interrupts > 1);
        }
        console.progress(controller.pendingText() + ", " + CrawlStats::threadCountText(controller.activeWorkers())
                         + ", " + controller.stats().rateText());
    }
    console.done();
    return EndCrawl(controller, waiter);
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
    Log("Command-Line mode activated.");

    auto controller = std::make_unique<CrawlController>();
    FilterTree filter;
    controller->setFilter(&filter);
    SettingsStore store(DesktopFolder(), filter);
    Settings& settings = controller->settings();
    store.applyNotifyVersion(settings);
    (void)store.load(settings);

    std::vector<std::string> targets;
    const std::string& input = *commandLine.fileOrUrl;
    if (IsRegularFile(input)) {
        if (std::optional<ProfileData> profile = ReadProfileFile(input, DataProtection())) {
            settings.copyProfileSettings(profile->settings);
            if (!profile->filterTreeText.empty() && !filter.replaceFromTreeText(profile->filterTreeText))
                filter.buildDefaultTree();
            // The user named this profile on the command line: its folders apply as they stand.
            Log("Save folder: " + settings.effectiveSaveFolder());
            if (!settings.logFile.empty())
                Log("Log file: " + settings.logFile);
            targets.push_back(profile->rootUrl);
        } else {
            BatchList batch;
            if (const std::size_t count = batch.readFile(input); count > 0) {
                targets = batch.entries();
                Log("Read " + std::to_string(count) + " entries in batch file '" + input + "'.");
            }
        }
    }
    if (targets.empty())
        targets.push_back(input);

    SetShowInfoEntries(settings.testFlag(Settings::showInfoEntries));
    if (!settings.logFile.empty())
        (void)OpenLogFile(settings.logFile);
    std::unique_ptr<UrlLog> urlLog;
    if (commandLine.logUrls) {
        urlLog = std::make_unique<UrlLog>();
        controller->setUrlLog([log = urlLog.get()](std::string_view line) { log->writeLine(line); });
    }

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    CrawlOutcome outcome = CrawlOutcome::NothingToDo;
    for (const std::string& target : targets) {
        outcome = CrawlTo(*controller, target, console);
        if (outcome == CrawlOutcome::Aborted || g_interrupts.load() > 0)
            break;
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    (void)store.save(settings);
    controller.reset();
    CloseLogFile();
    LogQueue::instance().setListener({});
    return outcome == CrawlOutcome::Complete ? ExitComplete : ExitAborted;
}

} // namespace vorrabine
