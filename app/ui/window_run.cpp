/*
 * Runs the program with its window. It creates the QApplication, the message prompt, the first-run
 * notices and the main frame, hands them to ApplicationStartup as hooks and starts it. When
 * start-up hands over to another instance the function returns at once. Otherwise the frame
 * attaches to the start-up and is shown, the event loop runs until the last window closes, and
 * startup.shutdown runs before the exit status is returned.
 */
#include "app/ui/window_run.h"

#include "app/application_startup.h"
#include "app/exit_codes.h"
#include "app/ui/first_run_dialogs.h"
#include "app/ui/main_frame.h"
#include "app/ui/message_box_prompt.h"
#include "crawl/crawl_controller.h"
#include "crawl/view_sink.h"
#include "resources/art/art_icon.h"
#include "views/view_notification_queue.h"

#include <QApplication>
#include <QIcon>

namespace vorrabine {

int RunWindow(int& argc, char** argv, const CommandLine& commandLine)
{
    // The QApplication must exist before any widget. Qt keeps the argc reference, so argc must
    // outlive the application.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorrabine"));
    QApplication::setOrganizationName(QStringLiteral("Tallmoor"));
    QApplication::setWindowIcon(ArtIcon("vorrabine"));
    QApplication::setQuitOnLastWindowClosed(true);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tallmoor.Vorrabine"));

    ViewNotificationQueue views;
    MessageBoxPrompt prompt;
    FirstRunDialogs notices;
    // These objects are declared after the application, so they are destroyed before it.
    CMainFrame frame(views);
    prompt.setParent(&frame);

    StartupOptions options;
    options.commandLine = commandLine;
    StartupHooks hooks;
    hooks.prompt = &prompt;
    hooks.listener = &frame;
    hooks.endActions = &frame;
    hooks.notices = &notices;
    hooks.font = &frame;
    hooks.views = &views;
    hooks.network = &frame.network();
    hooks.startInstance = StartSingleInstance;
    // The frame is captured by reference; it lives until this function returns, as does the
    // start-up that holds the hook.
    hooks.activateWindow = [&frame] { frame.activate(); };
    ApplicationStartup startup(std::move(options), std::move(hooks));
    const StartupResult started = startup.start();
    // Another instance took the request, so the program ends without showing a window.
    if (started.outcome == StartupResult::Outcome::HandedOver)
        return ExitComplete;
    frame.attach(startup);
    frame.showAsPlaced();
    // Records the filters turned away in an earlier session get another look.
    if (!startup.document().downloading()) {
        startup.controller().tree().reevaluate();
        startup.controller().notifyViews(static_cast<int>(ViewCode::RecordsReevaluated), nullptr);
    }
    const int status = application.exec();
    // Shutdown runs after the event loop ends, while the frame and the other hooks still exist.
    startup.shutdown();
    return status;
}

} // namespace vorrabine
