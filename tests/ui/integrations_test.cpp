/*
 * Runs the main window against a small local HTTP server and a scripted network layer. It checks
 * the features that join the window to the desktop and the crawler: the favourites menu built from
 * a folder, Work Offline, connection reports, the release dialog answering a worker thread, and
 * sounds. SmallSite counts every request, so a test can prove whether a crawl reached it.
 * WindowNetworkDouble lets a test decide reachability and fire the change callback by hand. Each
 * slot starts its own WindowFixture and stops it at the end, and pictures are saved only when
 * VORRABINE_SCREENSHOT_DIR names a folder.
 */
#include "app/connection_events.h"
#include "app/ui/command_ids.h"
#include "app/ui/favourites_menu.h"
#include "app/ui/main_frame.h"
#include "app/ui/release_dialog.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "output/favourites.h"
#include "platform/sound.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_server.h"
#include "tests/ui/dialog_driving.h"
#include "tests/ui/window_fixture.h"
#include "views/vorrabine_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

namespace fs = std::filesystem;

// The status text the fixture waits for to know that a crawl has ended.
const QString Complete = QStringLiteral("Download complete");

// A page with one link, counting every request.
class SmallSite {
public:
    SmallSite()
    {
        // The logger runs once for each handled request, so accesses also counts the request for
        // a.html.
        m_server.server().set_logger([this](const httplib::Request&, const httplib::Response&) { ++accesses; });
        m_server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            // The title holds a literal &, so the Add to Favourites test can check that it is
            // offered unchanged.
            res.set_content(
                "<html><head><title>Small & Site</title></head><body><a href=\"a.html\">a</a></body></html>",
                "text/html");
        });
        m_server.server().Get("/a.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>a</body></html>", "text/html");
        });
        // The handlers are registered before start, so no request arrives before its route exists.
        m_server.start();
    }
    std::string url(const std::string& path = "/") const { return m_server.url(path); }
    // Atomic because the server's threads increment it while the test thread reads it.
    std::atomic<int> accesses{0};

private:
    TestServer m_server;
};

// The desktop's network as the window test wants it.
struct NetworkDoubleState {
    // Shared between the test and the double. After the frame owns the double, the test can still
    // flip reachable and call onChange.
    bool reachable = true;
    std::function<void(bool)> onChange;
};

class WindowNetworkDouble : public NetworkLayer {
public:
    explicit WindowNetworkDouble(std::shared_ptr<NetworkDoubleState> state) : m_state(std::move(state)) {}
    bool reachable() override { return m_state->reachable; }
    // Stores the frame's callback in the shared state, where the test fires it by hand; a later
    // call replaces the earlier callback.
    void watch(std::function<void(bool)> onChange) override { m_state->onChange = std::move(onChange); }

private:
    std::shared_ptr<NetworkDoubleState> m_state;
};

QMenu* favouritesPopup(CMainFrame& frame)
{
    // Matches the top-level menu by its exact text, mnemonic & included, and returns null when the
    // bar has no such menu.
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("F&avourites"))
            return top->menu();
    return nullptr;
}

void writeText(const fs::path& path, const std::string& text)
{
    // Creates missing parent folders first, so nested entries such as News/Daily.url can be
    // written.
    fs::create_directories(path.parent_path());
    writeFile(path, text);
}

std::string shortcut(const std::string& url)
{
    // A minimal shortcut body with CRLF line ends: the section header and one URL line.
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

// Pictures for a person to look at, when a folder for them is given.
QString screenshotPath(const char* name)
{
    const char* folder = std::getenv("VORRABINE_SCREENSHOT_DIR");
    // Returns an empty path, meaning no picture, when the variable is unset or empty.
    return folder && *folder ? QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) : QString();
}

} // namespace

class IntegrationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The folder's entries as a menu: a sub-folder as a sub-menu, every item numbered in
    // building order, an unreadable one included; choosing one crawls it at once.
    void favouritesMenuIsBuiltFromTheFolderAndStartsACrawl()
    {
        SmallSite site;
        TempDir data;
        // XDG_DATA_HOME points at the temp folder, so the favourites are read from
        // data/Vorrabine/Favourites.
        ScopedEnvironment xdg("XDG_DATA_HOME", data.str());
        const fs::path folder = data.path() / "Vorrabine" / "Favourites";
        writeText(folder / "Alpha site.url", shortcut(site.url("/")));
        // Not a shortcut, yet it is still listed as an entry.
        writeText(folder / "Broken.url", "nothing of a shortcut");
        writeText(folder / "News" / "Daily.url", shortcut("http://daily.example/"));
        writeText(folder / "News" / "Weekly & more.url", shortcut("http://weekly.example/"));
        writeText(folder / "Zeta.url", shortcut("http://zeta.example/"));
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        QMenu* popup = favouritesPopup(frame);
        QVERIFY(popup);
        const QList<QAction*> actions = popup->actions();
        // The menu holds Organise, a separator, then Alpha site, Broken, News and Zeta in name
        // order, with the sub-folder among the files.
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[0], frame.action(command::OrganiseFavourites));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("Alpha site"));
        // Ids count up from 33000 in building order: Alpha 33000, Broken 33001, Daily 33002 and
        // Weekly 33003 inside News, then Zeta 33004.
        QCOMPARE(actions[2]->data().toInt(), 33000);
        QCOMPARE(actions[3]->text(), QStringLiteral("Broken"));
        QCOMPARE(actions[3]->data().toInt(), 33001);
        QVERIFY(actions[4]->menu());
        QCOMPARE(actions[4]->text(), QStringLiteral("News"));
        const QList<QAction*> news = actions[4]->menu()->actions();
        QCOMPARE(news.size(), 2);
        QCOMPARE(news[0]->data().toInt(), 33002);
        // A literal & is doubled in the menu text so that Qt does not treat it as a mnemonic.
        QCOMPARE(news[1]->text(), QStringLiteral("Weekly && more"));
        QCOMPARE(actions[5]->data().toInt(), 33004);
        // FavouriteUrl maps an id back to its shortcut's URL.
        QCOMPARE(QString::fromStdString(FavouriteUrl(frame.favouritesMenu().list(), 33004)),
                 QStringLiteral("http://zeta.example/"));

        if (const QString path = screenshotPath("favourites-menu.png"); !path.isEmpty()) {
            // Opens the menu with its News sub-menu beside it, waits for painting, and grabs the
            // whole screen.
            frame.resize(900, 560);
            frame.menuBar()->setActiveAction(popup->menuAction());
            QTRY_VERIFY(popup->isVisible());
            actions[4]->menu()->popup(popup->mapToGlobal(popup->actionGeometry(actions[4]).topRight()));
            QTest::qWait(400);
            QVERIFY(frame.screen()->grabWindow(0).save(path));
            actions[4]->menu()->hide();
            popup->hide();
        }

        // The unreadable one does nothing; the first one crawls its site at once.
        actions[3]->trigger();
        // Broken yields no crawl, so nothing starts downloading.
        QVERIFY(!window.document().downloading());
        actions[2]->trigger();
        QVERIFY(window.document().downloading());
        QVERIFY(window.waitForStatus(Complete));
        QCOMPARE(QString::fromStdString(window.controller().tree().root().url()),
                 QString::fromStdString(site.url("/")));

        // Add to Favourites asks for the name, offering the title; Cancel writes nothing,
        // OK writes the shortcut under the name given and lists it.
        frame.treeView().selectRecord(&window.controller().tree().root());
        // Selecting the root record and updating the commands is what enables Add to Favourites.
        frame.updateCommands();
        QVERIFY(frame.action(command::AddToFavourites)->isEnabled());
        QString offered;
        whenModal<QInputDialog>([&offered](QInputDialog& dialog) {
            offered = dialog.textValue();
            dialog.reject();
        });
        frame.action(command::AddToFavourites)->trigger();
        // The page title is offered unchanged, with its single &.
        QCOMPARE(offered, QStringLiteral("Small & Site"));
        // Cancel leaves the menu at six actions.
        QCOMPARE(favouritesPopup(frame)->actions().size(), 6);
        whenModal<QInputDialog>([](QInputDialog& dialog) {
            dialog.setTextValue(QStringLiteral("My & Site"));
            dialog.accept();
        });
        frame.action(command::AddToFavourites)->trigger();
        QVERIFY(fs::is_regular_file(folder / "My & Site.url"));
        // The file is named after the entered text, not the offered title.
        QVERIFY(!fs::exists(folder / "Small & Site.url"));
        QCOMPARE(favouritesPopup(frame)->actions().size(), 7);
        // The new entry sorts into index 4, after Broken and before News.
        QCOMPARE(favouritesPopup(frame)->actions()[4]->text(), QStringLiteral("My && Site"));
        window.stop();
    }

    // Work Offline: the check mark, the title, the mark kept across runs, and a crawl
    // that asks the server nothing.
    void workingOfflineIsKeptAndSendsNothing()
    {
        SmallSite site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        frame.updateCommands();
        QVERIFY(frame.action(command::WorkOffline)->isEnabled());
        QVERIFY(!frame.action(command::WorkOffline)->isChecked());
        frame.action(command::WorkOffline)->trigger();
        QVERIFY(frame.action(command::WorkOffline)->isChecked());
        QVERIFY(frame.windowTitle().endsWith(QStringLiteral(" - [Working Offline] - Vorrabine")));
        // The pane changes after the action, so its text is polled.
        QTRY_COMPARE(frame.pane(0).text(), QStringLiteral("Offline"));

        frame.urlBox().setEditText(QString::fromStdString(site.url("/")));
        frame.action(command::Go)->trigger();
        QVERIFY(window.waitForStatus(Complete));
        // No request reached the server, and the root's info says why.
        QCOMPARE(site.accesses.load(), 0);
        QCOMPARE(QString::fromStdString(window.controller().tree().root().info()), QStringLiteral("Working offline"));
        window.stop();

        WindowFixture again;
        // Set between creating and starting the second fixture, so it uses the first window's
        // config folder, where the offline mark was kept.
        ScopedEnvironment sameConfig("VORRABINE_CONFIG_HOME", window.configFolder());
        // Captures the log from startup, so the note about working offline can be checked.
        LogCapture log;
        again.start();
        again.frame().updateCommands();
        QVERIFY(again.frame().action(command::WorkOffline)->isChecked());
        QVERIFY2(log.contains("Working offline (File > Work Offline): nothing is downloaded until it is switched off"),
                 log.dump().c_str());
        QTRY_COMPARE(again.frame().pane(0).text(), QStringLiteral("Offline"));
        // Switching off clears the check mark, the pane text and the title suffix.
        again.frame().action(command::WorkOffline)->trigger();
        QVERIFY(!again.frame().action(command::WorkOffline)->isChecked());
        QTRY_VERIFY(again.frame().pane(0).text() != QStringLiteral("Offline"));
        QVERIFY(!again.frame().windowTitle().contains(QStringLiteral("Working Offline")));
        again.stop();
    }

    // The connection monitor's reports reach the window: the status bar and the log.
    void connectionChangesReachTheStatusBarAndTheLog()
    {
        // Shared state that the test keeps using after the double passes to the frame.
        auto state = std::make_shared<NetworkDoubleState>();
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        frame.useNetworkLayer(std::make_unique<WindowNetworkDouble>(state));
        // Reachable starts true, so after the double is installed the pane reads Connected.
        QTRY_COMPARE(frame.pane(0).text(), QStringLiteral("Connected"));
        state->reachable = false;
        // Calls the callback the frame registered through watch, just as a real change report
        // would.
        state->onChange(false);
        QTRY_COMPARE(frame.pane(0).text(), QStringLiteral("Disconnected"));
        QVERIFY(!frame.connectionEvents().connected());
        state->reachable = true;
        state->onChange(true);
        QTRY_COMPARE(frame.pane(0).text(), QStringLiteral("Connected"));
        window.stop();
    }

    // A worker that found a newer release waits for the dialog; the box's answer comes back.
    void releaseDialogAnswersTheWorker()
    {
        WindowFixture window;
        window.start();
        const ReleaseAnnouncer& announce = window.controller().releaseAnnouncer();
        // Checks that the controller supplies an announcer before it is called from a worker
        // thread.
        QVERIFY(announce);
        // The dialog runs its own loop: it is looked at from inside that loop.
        QString title;
        QString box;
        bool linked = false;
        bool closed = false;
        QTimer look;
        // Polled every 20 ms on the GUI thread, since the dialog's own modal loop still runs
        // timers.
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<CReleaseDialog*>(QApplication::activeModalWidget());
            // closed makes the lambda handle the dialog only once.
            if (!dialog || closed)
                return;
            title = dialog->windowTitle();
            box = dialog->doNotNotifyBox().text();
            linked = dialog->findChild<QLabel*>(QStringLiteral("HomePageLink")) != nullptr;
            // Ticking the box before Close is what makes stopNotifying come back true.
            dialog->doNotNotifyBox().setChecked(true);
            if (const QString path = screenshotPath("release-dialog-162.png"); !path.isEmpty())
                dialog->grab().save(path);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("&Close"))
                    button->click();
            closed = true;
        });
        look.start();
        // Called on a worker thread as a crawl would call it; it does not return until the dialog
        // is closed.
        auto answer = std::async(std::launch::async, [&announce] { return announce("99.5"); });
        // QTRY keeps the GUI event loop turning while waiting, so the dialog can open at all.
        QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        look.stop();
        QVERIFY(closed);
        // The version passed in appears in the title as v99.5.
        QCOMPARE(title, QStringLiteral("Vorrabine v99.5 Available"));
        QCOMPARE(box, QStringLiteral("Do &not notify me of future Vorrabine updates"));
        QVERIFY(linked);
        const ReleaseAnnouncement got = answer.get();
        QVERIFY(got.shown);
        QVERIFY(got.stopNotifying);
        window.stop();
    }

    // A stopped crawl does not wait for a dialog that never opened.
    void releaseAnnouncementGivesUpWhenTheCrawlStops()
    {
        QWidget owner;
        std::atomic<bool> stopped{true};
        // stopped is true from the start, so the crawl already counts as stopped when the worker
        // asks.
        ReleaseAnnouncer announce = MakeReleaseAnnouncer(&owner, [&stopped] { return stopped.load(); });
        // The window thread is busy (not running its loop) while the worker asks.
        const ReleaseAnnouncement got = std::async(std::launch::async, [&announce] { return announce("99.5"); }).get();
        QVERIFY(!got.shown);
        // Gives the event loop time to run anything queued, then checks that no modal dialog
        // appeared.
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The built-in sound is found; missing and unplayable files play nothing.
    void soundsAreFoundOrStaySilent()
    {
        // The built-in name resolves to a sound file.
        QVERIFY(ResolveSoundFile("ping.wav"));
        TempDir folder;
        writeFile(folder.path() / "noise.wav", "not a wave file");
        // Playing the unreadable file and the missing path must return quietly; the wait lets any
        // playback start before the slot ends.
        std::unique_ptr<SoundPlayer> sound = MakeDesktopSound();
        sound->play("ping.wav");
        sound->play((folder.path() / "noise.wav").string());
        sound->play((folder.path() / "missing.wav").string());
        QTest::qWait(100);
    }
};

QTEST_MAIN(IntegrationsTest)
#include "integrations_test.moc"
