// The crawl of a local site with the main window open (the root expanded, the details
// list showing the root) or without any window, run as two separate processes so that
// each has its own peak memory (window_bench.sh serves a generated site and runs both):
//   window_crawl window URL [THREADS]
//   window_crawl headless URL [THREADS]        (THREADS: worker threads, default 4)
// Prints the wall time of the crawl, the process's peak memory and, with the window, the
// CPU time of the window's thread and the longest gap between two ticks of a 10 ms timer
// while the crawl ran.

#include "app/application_startup.h"
#include "app/crawl_finished_signal.h"
#include "app/ui/main_frame.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "tests/support/temp_dir.h"
#include "views/link_tree_model.h"
#include "views/view_notification_queue.h"
#include "views/vorrabine_tree_view.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vorrabine;

namespace {

constexpr int TickMs = 10;
// Go is pressed once the window has been drawn, as when a person types the address: the
// first drawing (fonts, style) is no part of the crawl.
constexpr int SettleMs = 500;

// CPU time of the calling thread (the window's), in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr int DefaultThreads = 4;

void writeSettings(const test::TempDir& folder, int threads)
{
    std::filesystem::create_directories(folder.path() / "config" / "Tallmoor");
    std::ofstream(folder.path() / "config" / "Tallmoor" / "current_user.ini")
        << "[Software%5CTallmoor%5CVorrabine%5CGeneral]\n"
        << "Save%20Directory=" << folder.str() << "/sites\n"
        << "Threads=dword:" << QString::number(threads, 16).rightJustified(8, QLatin1Char('0')).toStdString() << "\n"
        << "Worker%20Pause=dword:00000000\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_crawl window|headless URL\n");
        return 2;
    }
    const bool window = std::string(argv[1]) == "window";
    const std::string root = argv[2];
    const int threads = argc > 3 ? std::atoi(argv[3]) : DefaultThreads;
    test::TempDir folder;
    writeSettings(folder, threads);
    test::ScopedEnvironment config("VORRABINE_CONFIG_HOME", folder.str() + "/config");
    test::ScopedEnvironment home("HOME", folder.str());

    QApplication application(argc, argv);
    ViewNotificationQueue views;
    CrawlFinishedSignal finished;
    std::unique_ptr<CMainFrame> frame;
    if (window)
        frame = std::make_unique<CMainFrame>(views);
    StartupOptions options;
    options.socketPath = folder.str() + "/instance.sock";
    options.desktopFolder = folder.str();
    StartupHooks hooks;
    hooks.listener = frame.get();
    hooks.endActions = frame.get();
    hooks.views = window ? static_cast<ViewSink*>(&views) : &finished;
    hooks.startInstance = StartSingleInstance;
    ApplicationStartup app(std::move(options), std::move(hooks));
    (void)app.start();

    QElapsedTimer clock;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(TickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapAt = now;
        }
        lastTick = now;
    });

    qint64 wallMs = 0;
    double windowCpuMs = 0;
    if (window) {
        frame->attach(app);
        frame->resize(1280, 800);
        frame->show();
        QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
            if (text == QLatin1String("Download complete") || text == QLatin1String("Download aborted.")) {
                wallMs = clock.elapsed();
                windowCpuMs = threadCpuMs() - windowCpuMs;
                application.quit();
            }
        });
        QTimer::singleShot(SettleMs, [&] {
            frame->urlBox().setEditText(QString::fromStdString(root));
            windowCpuMs = threadCpuMs();
            clock.start();
            ticker.start();
            frame->go();
        });
        application.exec();
    } else {
        clock.start();
        if (!app.document().go(root))
            return 1;
        for (;;) {
            if (finished.take(std::chrono::milliseconds(50))) {
                const CrawlEnd end = app.document().handleCrawlFinished();
                if (end.kind == CrawlEnd::Kind::Finished)
                    break;
            }
        }
        wallMs = clock.elapsed();
    }
    const std::size_t registered = app.controller().tree().registry().size();
    std::printf("%s: %zu links registered, wall %.2f s, peak %ld MB", window ? "window" : "headless", registered,
                double(wallMs) / 1000.0, peakKilobytes() / 1024);
    if (window) {
        std::printf(
            ", window thread CPU %.0f ms, longest timer gap %lld ms (ending %.2f s into the crawl), tree rows %zu",
            windowCpuMs, static_cast<long long>(longestGap), double(longestGapAt) / 1000.0,
            frame->treeView().linkModel().rowsHeld());
    }
    std::printf("\n");
    std::fflush(stdout);
    // Hidden while whole: a window closed by its destructor tells its docks too late.
    if (frame)
        frame->hide();
    app.shutdown();
    return 0;
}
