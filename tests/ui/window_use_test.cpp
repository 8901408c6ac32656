// The window as a person uses it: what saving, cancelling, closing, stopping and a new
// address do to the download on screen, and what the window says meanwhile.

#include "app/application_startup.h"
#include "app/profile_file.h"
#include "app/ui/batch_window.h"
#include "app/ui/command_ids.h"
#include "app/ui/main_frame.h"
#include "app/ui/power_countdown_dialog.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "platform/data_protection.h"
#include "platform/power.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_server.h"
#include "tests/ui/dialog_driving.h"
#include "tests/ui/window_fixture.h"
#include "views/link_list_model.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Status-bar texts and the prompt's question, compared exactly by the tests below.
const QString Complete = QStringLiteral("Download complete");
const QString Aborted = QStringLiteral("Download aborted.");
constexpr const char* ClearQuestion = "This will clear the current download. Are you sure?";

// "/" links to "/slow" (held until released), which links to "/a.html"; "/b/" links to a
// missing page; "/big.bin" sends 20 MB slowly.
class HeldSite {
public:
    HeldSite()
    {
        httplib::Server& s = m_server.server();
        s.Get("/", page("<html><body><a href=\"slow\">slow</a></body></html>"));
        s.Get("/a.html", page("<html><head><title>A</title></head><body>a</body></html>"));
        s.Get("/b/", page("<html><body><a href=\"gone.html\">gone</a></body></html>"));
        // Sets m_held, then checks m_released every 10 ms, at most 2000 times (about 20 s), before
        // answering. This keeps a crawl stuck in the middle of this fetch until release().
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            m_held = true;
            for (int i = 0; i < 2000 && !m_released; ++i)
                std::this_thread::sleep_for(10ms);
            response.set_content("<html><body><a href=\"a.html\">a</a></body></html>", "text/html");
        });
        // The provider is called once per chunk. Each call sleeps 80 ms and writes up to 64 KB,
        // and the last chunk is cut to BigSize - offset. 20 MB in 64 KB chunks is 320 calls, about
        // 25.6 s, so the transfer is still running when a test acts on it.
        s.Get("/big.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(BigSize, "application/octet-stream",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              m_held = true;
                                              const std::string block(64 * 1024, 'x');
                                              std::this_thread::sleep_for(80ms);
                                              return sink.write(block.data(), std::min(block.size(), BigSize - offset));
                                          });
        });
        // Server threads call the logger while the test thread reads m_paths in requests(), hence
        // the lock.
        s.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(m_lock);
            m_paths.push_back(request.path);
        });
        m_server.start();
    }
    // The server ends first: a transfer cut off by the client still logs its request.
    ~HeldSite()
    {
        // Releasing first lets a handler still waiting in "/slow" answer at once instead of after
        // its 20 s limit.
        release();
        m_server.stop();
    }

    std::string url(const std::string& path = "/") const { return m_server.url(path); }
    bool waitUntilHeld()
    {
        // Runs the event loop for at most 10 s until a held handler has started.
        return QTest::qWaitFor([this] { return m_held.load(); }, 10000);
    }
    void release() { m_released = true; }
    int requests(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        return static_cast<int>(std::count(m_paths.begin(), m_paths.end(), path));
    }

private:
    static constexpr std::size_t BigSize = std::size_t{20} * 1024 * 1024;

    // The body is copied into the handler, so the string passed in need not outlive the server.
    static httplib::Server::Handler page(std::string body)
    {
        return
            [body](const httplib::Request&, httplib::Response& response) { response.set_content(body, "text/html"); };
    }

    TestServer m_server;
    // Atomic because server threads set or read these while the test thread does the other.
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_released{false};
    std::mutex m_lock;
    std::vector<std::string> m_paths;
};

void typeAndGo(CMainFrame& frame, const std::string& url)
{
    // Sets the box's text directly rather than typing it, then triggers Go as the toolbar would.
    frame.urlBox().setEditText(QString::fromStdString(url));
    frame.action(command::Go)->trigger();
}

// A crawl of the held site stopped while "/slow" is read: "/a.html", found in it, waits
// for resuming.
void stoppedCrawl(WindowFixture& window, HeldSite& site)
{
    // With one thread only "/slow" is in flight, and finishing the current file on Stop lets it
    // complete. Its link to "/a.html" is then found but not fetched, which leaves exactly one
    // entry to resume.
    window.controller().settings().maxThreads = 1;
    window.controller().settings().setFlag(Settings::finishCurrentOnStop, true);
    typeAndGo(window.frame(), site.url("/"));
    QVERIFY(site.waitUntilHeld());
    // Stop comes while "/slow" is held and the release comes after, so the page finishes under the
    // stopping state.
    window.frame().action(command::Stop)->trigger();
    site.release();
    QVERIFY(window.waitForStatus(Aborted));
    QCOMPARE(window.controller().resumeListSize(), std::size_t(1));
}

QStringList resultColumn(const CBatchWindow& batch)
{
    // Column 1 of the batch list holds each entry's result; column 0, read by entryColumn, holds
    // the entry itself.
    QStringList results;
    for (int row = 0; row < batch.list().topLevelItemCount(); ++row)
        results.append(batch.list().topLevelItem(row)->text(1));
    return results;
}

QStringList entryColumn(const CBatchWindow& batch)
{
    QStringList entries;
    for (int row = 0; row < batch.list().topLevelItemCount(); ++row)
        entries.append(batch.list().topLevelItem(row)->text(0));
    return entries;
}

} // namespace

class WindowUseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Save Profile As, cancelled and then saved, leaves the tree and the resume list; Go
    // still resumes. The dialog opens in the home folder, then where the last file went.
    void saveProfileAsKeepsTheDownload()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        stoppedCrawl(window, site);
        CMainFrame& frame = window.frame();
        LinkRecord& root = window.controller().tree().root();
        const std::size_t children = root.childCount();
        // The root "/" has the single child "/slow"; "/a.html" sits only in the resume list.
        QCOMPARE(children, std::size_t(1));

        QString openedIn;
        // whenModal handles the next QFileDialog that opens; rejecting it is the user's Cancel.
        whenModal<QFileDialog>([&openedIn](QFileDialog& dialog) {
            openedIn = dialog.directory().absolutePath();
            dialog.reject();
        });
        frame.action(command::SaveProfileAs)->trigger();
        // The fixture set HOME to its temporary folder, so the first dialog must open there.
        QCOMPARE(openedIn, QString::fromStdString(window.folder().str()));
        QCOMPARE(root.childCount(), children);
        QCOMPARE(window.controller().resumeListSize(), std::size_t(1));

        const fs::path profiles = window.folder().path() / "profiles";
        fs::create_directories(profiles);
        const QString saved = QString::fromStdString((profiles / "held.vorr").string());
        whenModal<QFileDialog>([&saved](QFileDialog& dialog) {
            // The name goes into the dialog's own field, as a person types it.
            if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(saved);
            dialog.selectFile(saved);
            static_cast<QDialog&>(dialog).accept(); // QFileDialog's own is protected
        });
        frame.action(command::SaveProfileAs)->trigger();
        QVERIFY2(fs::exists(saved.toStdString()), qPrintable(saved));
        // Reading the file back proves the profile kept the crawl's root address.
        const std::optional<ProfileData> profile = ReadProfileFile(saved.toStdString(), DataProtection());
        QVERIFY(profile);
        QCOMPARE(profile->rootUrl, site.url("/"));
        QCOMPARE(root.childCount(), children);
        QCOMPARE(window.controller().resumeListSize(), std::size_t(1));

        whenModal<QFileDialog>([&openedIn](QFileDialog& dialog) {
            openedIn = dialog.directory().absolutePath();
            dialog.reject();
        });
        frame.action(command::OpenProfile)->trigger();
        // After a save the Open dialog starts in the folder of that last file.
        QCOMPARE(openedIn, QString::fromStdString(profiles.string()));

        LogCapture log;
        frame.action(command::Go)->trigger();
        QVERIFY(window.waitForStatus(Complete));
        QVERIFY(log.contains("Resuming download."));
        // A resume fetches only the pending "/a.html"; "/" stays at the single request from the
        // first crawl.
        QCOMPARE(site.requests("/a.html"), 1);
        QCOMPARE(site.requests("/"), 1);
    }

    // A URL from the command line opens without a question on an empty window; one handed
    // over by a later start asks while there is a download, and No keeps it.
    void aNewAddressAsksOnlyWhenThereIsADownload()
    {
        HeldSite site;
        WindowFixture window;
        // An address given at start opens straight away, and on an empty window no question is
        // asked.
        window.start(site.url("/a.html"));
        QVERIFY(window.waitForStatus(Complete));
        QVERIFY(window.prompt().texts.empty());
        LinkRecord& root = window.controller().tree().root();
        QVERIFY(!root.info().empty());

        window.prompt().answer = MessagePrompt::Button::No;
        // handleHandOff returns false when the question is answered No, and the finished download
        // stays as it was.
        QVERIFY(!window.application().handleHandOff(site.url("/b/")));
        QCOMPARE(window.prompt().texts, std::vector<std::string>{ClearQuestion});
        QCOMPARE(root.url(), site.url("/a.html"));
        QCOMPARE(root.state(), LinkState::Complete);

        window.prompt().answer = MessagePrompt::Button::Yes;
        // The answer Yes gives a second question text and replaces the root with "/b/".
        QVERIFY(window.application().handleHandOff(site.url("/b/")));
        QCOMPARE(window.prompt().texts.size(), std::size_t(2));
        QVERIFY(window.waitForStatus(Complete));
        QCOMPARE(root.url(), site.url("/b/"));
    }

    // A failed link says why in the Information column, and selecting it in the tree
    // lists its own row.
    void aFailedLeafShowsItsRowAndReason()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        typeAndGo(frame, site.url("/b/"));
        QVERIFY(window.waitForStatus(Complete));
        // Trigger only when unchecked, because triggering a checkable action toggles it.
        if (!frame.action(command::AllLinks)->isChecked())
            frame.action(command::AllLinks)->trigger();
        // "/b/" has one link, "gone.html", which the server does not serve, so that child ends
        // Failed.
        LinkRecord* gone = window.controller().tree().root().childRecord(0);
        QVERIFY(gone);
        QCOMPARE(gone->state(), LinkState::Failed);
        frame.treeView().selectRecord(gone);
        LinkListModel& list = frame.detailsView().linkModel();
        // The details list fills later through the event loop, so the count is polled.
        QTRY_COMPARE(list.rowCount(), 1);
        const QString info = list.data(list.index(0, LinkListModel::InfoColumn), Qt::DisplayRole).toString();
        QVERIFY2(info.contains(QStringLiteral("NOT_FOUND")), qPrintable(info));

        // Set as Root clears what the old fetch said.
        frame.treeView().setFocus();
        frame.updateCommands();
        QVERIFY(frame.action(command::SetAsRoot)->isEnabled());
        frame.action(command::SetAsRoot)->trigger();
        QCOMPARE(window.controller().tree().root().url(), site.url("/b/gone.html"));
        QCOMPARE(window.controller().tree().root().info(), std::string());
    }

    // Choosing a favourite (here: an address opened with start) asks before it clears the
    // download; No keeps everything.
    void openingAnAddressAsksFirst()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        typeAndGo(window.frame(), site.url("/a.html"));
        QVERIFY(window.waitForStatus(Complete));
        window.prompt().answer = MessagePrompt::Button::No;
        // With the answer No, openInput reports Refused and starts nothing; the earlier download
        // is untouched.
        const OpenInputResult refused = window.document().openInput(site.url("/b/"), true);
        QCOMPARE(int(refused.kind), int(InputKind::Refused));
        QVERIFY(!refused.started);
        QCOMPARE(window.prompt().texts, std::vector<std::string>{ClearQuestion});
        QCOMPARE(window.controller().tree().root().url(), site.url("/a.html"));
        QCOMPARE(window.controller().tree().root().state(), LinkState::Complete);
    }

    // After a batch, an address typed into the URL box ends batch mode; the batch window
    // shows each entry's result and edits the list while idle.
    void batchWindowAndTypedAddress()
    {
        HeldSite site;
        WindowFixture window;
        const std::string batch = window.folder().str() + "/list.txt";
        // The list file has three lines, and the middle one is a mailto address that cannot be
        // downloaded.
        std::ofstream(batch) << site.url("/a.html") << "\nmailto:x@example.com\n" << site.url("/b/") << "\n";
        window.start();
        CMainFrame& frame = window.frame();
        CBatchWindow& batchWindow = frame.batchWindow();
        QCOMPARE(int(window.document().openInput(batch, false).kind), int(InputKind::Batch));
        QCOMPARE(batchWindow.list().topLevelItemCount(), 3);

        // Move the bad entry to the end, where it ends the batch.
        batchWindow.list().setCurrentItem(batchWindow.list().topLevelItem(1));
        // MoveDown swaps entries 1 and 2, and the selection follows the moved entry to row 2.
        QVERIFY(batchWindow.button(CBatchWindow::MoveDown).isEnabled());
        QTest::mouseClick(&batchWindow.button(CBatchWindow::MoveDown), Qt::LeftButton);
        QCOMPARE(entryColumn(batchWindow),
                 (QStringList{QString::fromStdString(site.url("/a.html")), QString::fromStdString(site.url("/b/")),
                              QStringLiteral("mailto:x@example.com")}));
        QCOMPARE(batchWindow.list().currentItem(), batchWindow.list().topLevelItem(2));

        frame.action(command::Go)->trigger();
        // Remove and Clear are off while the batch runs; the list may be edited only when idle.
        QVERIFY(!batchWindow.button(CBatchWindow::Remove).isEnabled());
        QVERIFY(!batchWindow.button(CBatchWindow::Clear).isEnabled());
        QVERIFY(window.waitForStatus(Complete));
        QCOMPARE(resultColumn(batchWindow),
                 (QStringList{Complete, Complete, QStringLiteral("Not started (see the log)")}));
        if (const char* folder = std::getenv("VORRABINE_SCREENSHOT_DIR"); folder && *folder) {
            frame.resize(1000, 640);
            QTest::qWait(200);
            QVERIFY(frame.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/batch-window.png")));
        }
        QVERIFY(batchWindow.button(CBatchWindow::Remove).isEnabled());

        // Remove the bad entry; then a typed address ends the batch, and Go takes it.
        QTest::mouseClick(&batchWindow.button(CBatchWindow::Remove), Qt::LeftButton);
        QCOMPARE(batchWindow.list().topLevelItemCount(), 2);
        // Typing into the box ends batch mode at once, so the list is empty before Return is
        // pressed.
        frame.urlBox().lineEdit()->clear();
        QTest::keyClicks(frame.urlBox().lineEdit(), QString::fromStdString(site.url("/")));
        QCOMPARE(batchWindow.list().topLevelItemCount(), 0);
        QVERIFY(window.document().batch().entries().empty());
        QTest::keyClick(frame.urlBox().lineEdit(), Qt::Key_Return);
        // The held "/slow" keeps this download running until release() below.
        QVERIFY(window.document().downloading());
        site.release();
        QVERIFY(window.waitForStatus(Complete));
        QCOMPARE(window.controller().tree().root().url(), site.url("/"));
        // "/a.html" was fetched once by the batch and once more through "/" and "/slow".
        QCOMPARE(site.requests("/a.html"), 2);
    }

    // Closing during a transfer and answering Yes ends it at once.
    void closeDuringATransferEndsItAtOnce()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        typeAndGo(frame, site.url("/big.bin"));
        QVERIFY(site.waitUntilHeld());
        // A short wait makes sure the transfer of "/big.bin" is in progress before closing.
        QTest::qWait(300);
        QVERIFY(window.document().downloading());
        QElapsedTimer clock;
        clock.start();
        // The prompt's default answer is Yes, so the close goes ahead and returns true.
        QVERIFY(frame.close());
        // The transfer still needs about 25 s, so finishing within 2 s shows it was cut off rather
        // than awaited.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(window.prompt().texts.size(), std::size_t(1));
        QVERIFY(!frame.isVisible());
        QCOMPARE(window.controller().activeWorkers(), 0);
    }

    // The first Stop says what it waits for; a second one aborts.
    void firstStopSaysWhatItWaitsFor()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        // Same setup as stoppedCrawl, so the first Stop waits for the held "/slow".
        window.controller().settings().maxThreads = 1;
        window.controller().settings().setFlag(Settings::finishCurrentOnStop, true);
        typeAndGo(frame, site.url("/"));
        QVERIFY(site.waitUntilHeld());
        frame.action(command::Stop)->trigger();
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QStringLiteral("Stopping \u2013 waiting for 1 running files (Stop again to abort)"));
        // Waiting three timer periods shows that the window's timer does not overwrite the waiting
        // message.
        QTest::qWait(3 * CMainFrame::TimerPeriodMs);
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QStringLiteral("Stopping \u2013 waiting for 1 running files (Stop again to abort)"));
        frame.action(command::Stop)->trigger();
        // A second Stop while waiting changes the stop state to aborting.
        QCOMPARE(window.controller().stopState(), StopState::Aborting);
        site.release();
        QVERIFY(window.waitForStatus(Aborted));
    }

    // The power action comes after a countdown that Cancel stops, with a log line either way.
    void powerActionCountsDownAndCanBeCancelled()
    {
        // With dry run set, power requests are only recorded, and DryRunPowerRequests reads them.
        ScopedEnvironment dryRun("VORRABINE_POWER_DRYRUN", "1");
        HeldSite site;
        WindowFixture window;
        window.start();
        Settings& settings = window.controller().settings();
        settings.setFlag(Settings::powerActionWhenDone, true);
        settings.powerAction = 1;
        const std::size_t before = DryRunPowerRequests().size();
        LogCapture log;
        QString shown;
        // Rejecting the countdown is the user's Cancel; its text is kept for the check below.
        whenModal<PowerCountdownDialog>([&shown](PowerCountdownDialog& dialog) {
            shown = dialog.text();
            dialog.reject();
        });
        typeAndGo(window.frame(), site.url("/a.html"));
        QVERIFY(window.waitForStatus(Complete));
        // The countdown follows the end of the download, so the test waits until downloading is
        // over.
        QTRY_VERIFY(!window.document().downloading());
        QCOMPARE(shown, QStringLiteral("The download has finished. The computer will shut down in 30 seconds."));
        // Cancelling adds no power request to the recorded ones.
        QCOMPARE(DryRunPowerRequests().size(), before);
        QVERIFY2(log.contains("Download finished: the computer does not shut down, the user cancelled it"),
                 log.dump().c_str());

        // Left alone, the countdown runs out and the action goes ahead.
        PowerCountdownDialog countdown(PowerRequest::Suspend, 1);
        QElapsedTimer clock;
        clock.start();
        // With no one pressing anything, exec returns Accepted once the countdown runs out, after
        // at least 900 ms.
        QCOMPARE(countdown.exec(), int(QDialog::Accepted));
        QVERIFY(clock.elapsed() >= 900);
    }

    // After a restart the URL box shows the last address.
    void urlBoxShowsTheLastAddressAfterARestart()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        typeAndGo(window.frame(), site.url("/a.html"));
        QVERIFY(window.waitForStatus(Complete));
        // Stopping writes the window's state into the fixture's config folder, and the second
        // start in the same fixture reads it back.
        window.stop();
        window.start();
        QCOMPARE(window.frame().urlBox().currentText(), QString::fromStdString(site.url("/a.html")));
    }

    // Shift+F10 opens the view's menu below the current row, as the menu key does.
    void shiftF10OpensTheContextMenu()
    {
        HeldSite site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        typeAndGo(frame, site.url("/b/"));
        QVERIFY(window.waitForStatus(Complete));
        CVorrabineDetailsView& details = frame.detailsView();
        QTRY_VERIFY(details.linkModel().rowCount() > 0);
        details.setFocus();
        details.setCurrentIndex(details.linkModel().index(0, 0));
        QMenu* opened = nullptr;
        // Queued before the key press, it runs once events are processed after the menu appears,
        // keeps a pointer to the menu and closes it.
        QTimer::singleShot(0, [&opened] {
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
            opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            opened->close();
        });
        QTest::keyClick(&details, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(opened);
        QVERIFY(opened->actions().contains(frame.action(command::OpenLink)));
        const QRect row = details.visualRect(details.currentIndex());
        // The menu's top edge must match the bottom edge of the current row in screen coordinates.
        QCOMPARE(opened->pos().y(), details.viewport()->mapToGlobal(row.bottomLeft()).y());
    }
};

QTEST_MAIN(WindowUseTest)
#include "window_use_test.moc"
