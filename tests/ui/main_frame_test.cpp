/*
 * Drives the main window against a small local HTTP site and checks what its commands, views,
 * panes and docks show. Each slot builds its own Site, which serves a few pages from a TestServer
 * and logs each requested path. Each also builds a WindowFixture that starts and stops the window.
 * typeAndGo enters an address and triggers Go as a user would, and waitForStatus waits until the
 * status bar reads Complete or Aborted. The /slow page holds its answer on a condition variable,
 * so a crawl can be caught mid-download and then let go with release(). The last two slots test
 * TrayIcon and ParseWindowPlacement on their own, with no window.
 */
#include "app/ui/batch_window.h"
#include "app/ui/command_ids.h"
#include "app/ui/filter_bar.h"
#include "app/ui/filter_tree_widget.h"
#include "app/ui/main_frame.h"
#include "app/ui/tray_icon.h"
#include "app/ui/window_placement.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "filters/filter_tree.h"
#include "tests/support/test_server.h"
#include "tests/ui/window_fixture.h"
#include "views/link_list_model.h"
#include "views/link_tree_model.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

// Status-bar texts that waitForStatus waits for: a crawl that ends normally shows the first, and
// one ended by Stop shows the second.
const QString Complete = QStringLiteral("Download complete");
const QString Aborted = QStringLiteral("Download aborted.");

// A small site: a home page with two pages under "/docs/" and a picture; "/slow" keeps
// its answer until released.
class Site {
public:
    Site()
    {
        // Wraps a fixed HTML body in a request handler; the body is captured by value, so each
        // route keeps its own text after page returns.
        auto page = [](std::string body) {
            return [body](const httplib::Request&, httplib::Response& response) {
                response.set_content(body, "text/html");
            };
        };
        httplib::Server& s = m_server.server();
        // The home page links to /docs/ and to the picture, so a crawl from / reaches the root,
        // the docs page with its two children, and the picture.
        s.Get("/",
              page("<html><head><title>Home</title></head><body><a href=\"docs/\">Docs</a>"
                   "<img src=\"logo.gif\"></body></html>"));
        s.Get("/docs/",
              page("<html><head><title>Docs</title></head><body><a href=\"one.html\">1</a>"
                   "<a href=\"two.html\">2</a></body></html>"));
        s.Get("/docs/one.html", page("<html><head><title>One</title></head><body>one</body></html>"));
        s.Get("/docs/two.html", page("<html><head><title>Two</title></head><body>two</body></html>"));
        s.Get("/logo.gif", [](const httplib::Request&, httplib::Response& response) {
            // The length 10 is passed because the bytes contain zeros, which the plain C-string
            // constructor would stop at.
            response.set_content(std::string("GIF89a\x01\x00\x01\x00", 10), "image/gif");
        });
        s.Get("/held/", page("<html><body><a href=\"/slow\">slow</a></body></html>"));
        // Runs on a server thread: it marks the request as held, wakes waitUntilHeld, then blocks
        // until release() or until 20 seconds pass, so the crawl stays in progress while the test
        // inspects the window.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(m_lock);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
            response.set_content("late", "text/plain");
        });
        s.Get("/a/", page("<html><body>a</body></html>"));
        s.Get("/b/", page("<html><body>b</body></html>"));
        // Records each request path for requested(), under the same lock that guards the held and
        // released flags.
        s.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(m_lock);
            m_paths.push_back(request.path);
        });
        m_server.start();
    }
    // Lets any held /slow request finish, so the server is not left waiting out the full 20
    // seconds.
    ~Site() { release(); }

    std::string url(const std::string& path = "/") const { return m_server.url(path); }
    bool waitUntilHeld()
    {
        // Polls while spinning the Qt event loop, so the window keeps processing events; gives up
        // after ten seconds and returns false.
        return QTest::qWaitFor(
            [this] {
                std::lock_guard lock(m_lock);
                return m_held;
            },
            10000);
    }
    void release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    // Exact match against every logged path, in any order.
    bool requested(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        return std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end();
    }

private:
    TestServer m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::vector<std::string> m_paths;
};

// Sets the address box's text and then triggers Go, the same route as a user typing an address and
// pressing the button.
void typeAndGo(CMainFrame& frame, const std::string& url)
{
    frame.urlBox().setEditText(QString::fromStdString(url));
    frame.action(command::Go)->trigger();
}

// Searches only the direct children, in order; returns the first match or nullptr, so callers must
// check the result before using it.
LinkRecord* childWithUrl(LinkRecord& parent, const std::string& url)
{
    for (std::size_t i = 0; i < parent.childCount(); ++i)
        if (parent.childRecord(i)->url() == url)
            return parent.childRecord(i);
    return nullptr;
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps QStandardPaths out of the user's real folders for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The commands that could reset the document are idle-only; Stop is the other way round.
    void commandStatesWhileIdleAndDownloading()
    {
        Site site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        // Command states are refreshed only on request, so every check is preceded by
        // updateCommands.
        frame.updateCommands();
        const int idleOnly[] = {
            command::Go,         command::OpenProfile, command::SaveProfileAs, command::ClearUrlHistory,
            command::ClearLinks, command::FocusUrlBox, command::FilterWizard,  command::FilterSave,
            command::FilterLoad, command::Options};
        // Export and Import leave the current filter alone: always available.
        const int always[] = {command::FilterExport, command::FilterImport};
        for (int id : idleOnly)
            QVERIFY2(frame.action(id)->isEnabled(), qPrintable(QString::number(id)));
        for (int id : always)
            QVERIFY2(frame.action(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!frame.action(command::Stop)->isEnabled());
        QVERIFY(frame.action(command::Exit)->isEnabled());
        QVERIFY(frame.action(command::HelpTopics)->isEnabled());
        QVERIFY(frame.action(command::ViewLog)->isChecked());
        QVERIFY(!frame.action(command::ViewBatch)->isChecked());
        // OpenLink may be enabled only when the active view has a selected record.
        QVERIFY(!frame.action(command::OpenLink)->isEnabled() || frame.activeView().selectedRecord());

        // The /held/ page links to /slow, so the crawl blocks there and stays in the downloading
        // state until site.release().
        typeAndGo(frame, site.url("/held/"));
        QVERIFY(site.waitUntilHeld());
        frame.updateCommands();
        for (int id : idleOnly)
            QVERIFY2(!frame.action(id)->isEnabled(), qPrintable(QString::number(id)));
        for (int id : always)
            QVERIFY2(frame.action(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!frame.urlBox().isEnabled());
        QVERIFY(frame.action(command::Stop)->isEnabled());
        QVERIFY(!frame.action(command::Stop)->isChecked());
        QVERIFY(frame.action(command::AllLinks)->isEnabled());
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Download in progress"));
        // The thread-count pane updates later than the status message, so it is polled rather than
        // read once.
        QTRY_COMPARE(frame.pane(2).text(), QStringLiteral("1 threads"));

        // With this flag, Stop lets the running thread finish instead of cutting it off. Stop
        // shows checked while that thread waits on /slow, and release() then lets it end with the
        // aborted status.
        window.controller().settings().setFlag(Settings::finishCurrentOnStop, true);
        frame.action(command::Stop)->trigger();
        QVERIFY(frame.action(command::Stop)->isChecked());
        site.release();
        QVERIFY(window.waitForStatus(Aborted));
        frame.updateCommands();
        for (int id : idleOnly)
            QVERIFY(frame.action(id)->isEnabled());
        QVERIFY(!frame.action(command::Stop)->isEnabled());
        QVERIFY(!frame.action(command::Stop)->isChecked());
        QTRY_COMPARE(frame.pane(3).text(), QStringLiteral(" No download active "));
    }

    // Go with nothing in the history: the address goes to the history and is crawled;
    // the tree, the details list and the panes show the result.
    void goWithEmptyHistory()
    {
        Site site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        // After Go the address must appear at index 0 of the box and at the front of the
        // document's history.
        QCOMPARE(frame.urlBox().count(), 0);
        typeAndGo(frame, site.url("/"));
        QVERIFY(window.waitForStatus(Complete));
        QCOMPARE(frame.urlBox().itemText(0), QString::fromStdString(site.url("/")));
        QCOMPARE(window.document().urlHistory().entries().front(), site.url("/"));
        LinkRecord& root = window.controller().tree().root();
        QCOMPARE(QString::fromStdString(root.label()), QStringLiteral("Home"));
        QCOMPARE(frame.treeView().selectedRecord(), &root);
        LinkListModel& list = frame.detailsView().linkModel();
        // The root's own row plus its two links give three rows; the count is polled because the
        // list fills after the crawl completes.
        QTRY_COMPARE(list.rowCount(), 3); // the root's own row, the docs and the picture
        for (int row = 0; row < list.rowCount(); ++row)
            QCOMPARE(list.data(list.index(row, LinkListModel::StatusColumn), Qt::DisplayRole).toString(),
                     QStringLiteral("Complete"));
        // two.html lies two levels below the root, so its request shows that the crawl followed
        // links past the first level.
        QVERIFY(site.requested("/docs/two.html"));
    }

    // Go with a batch read: the entries run one after another, and the window shows them.
    void goWithBatch()
    {
        Site site;
        WindowFixture window;
        // The batch file holds a blank line and an entry with leading blanks; the window must
        // still list exactly two entries.
        const std::string batch = window.folder().str() + "/list.txt";
        std::ofstream(batch) << site.url("/a/") << "\n\n  " << site.url("/b/") << "\n";
        window.start();
        CMainFrame& frame = window.frame();
        // The result's kind must report a batch read, which also brings up the Batch dock.
        const OpenInputResult opened = window.document().openInput(batch, false);
        QCOMPARE(int(opened.kind), int(InputKind::Batch));
        QCOMPARE(frame.batchWindow().list().topLevelItemCount(), 2);
        QVERIFY(frame.dock(command::ViewBatch)->isVisible());
        frame.action(command::Go)->trigger();
        QVERIFY(window.waitForStatus(Complete));
        QVERIFY(site.requested("/a/"));
        QVERIFY(site.requested("/b/"));
        // Entries run in file order, so when Complete shows, the tree holds the last entry, /b/.
        QCOMPARE(window.controller().tree().root().url(), site.url("/b/"));
    }

    // Exclude from download: the record and everything below it, shown checked and skipped;
    // again, and they are included once more. Set as Root is not for the root.
    void excludeRecordAndDescendants()
    {
        Site site;
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        typeAndGo(frame, site.url("/"));
        QVERIFY(window.waitForStatus(Complete));
        LinkRecord& root = window.controller().tree().root();
        frame.updateCommands();
        // The root is the selected record after a crawl, and Set as Root is disabled for it.
        QVERIFY(!frame.action(command::SetAsRoot)->isEnabled());
        LinkRecord* docs = childWithUrl(root, site.url("/docs/"));
        QVERIFY(docs);
        QVERIFY(docs->childCount() == 2);
        // Focus goes to the tree first, so the active view, whose selection the commands read, is
        // the tree.
        frame.treeView().setFocus();
        frame.treeView().selectRecord(docs);
        frame.updateCommands();
        QVERIFY(frame.action(command::SetAsRoot)->isEnabled());
        QVERIFY(!frame.action(command::Exclude)->isChecked());
        // Exclude clears Included on docs and on both its children. The details list, which now
        // shows docs, reads Skipped on every row.
        frame.action(command::Exclude)->trigger();
        QVERIFY(!docs->hasFlags(LinkFlag::Included));
        QVERIFY(!docs->childRecord(0)->hasFlags(LinkFlag::Included));
        QVERIFY(!docs->childRecord(1)->hasFlags(LinkFlag::Included));
        QVERIFY(frame.action(command::Exclude)->isChecked());
        LinkListModel& list = frame.detailsView().linkModel();
        QCOMPARE(list.shownNode(), docs);
        for (int row = 0; row < list.rowCount(); ++row)
            QCOMPARE(list.data(list.index(row, LinkListModel::StatusColumn), Qt::DisplayRole).toString(),
                     QStringLiteral("Skipped"));
        // Exclusion runs only downward; the parent keeps its flag.
        QVERIFY(root.hasFlags(LinkFlag::Included));
        // A second trigger toggles the command back, restoring Included on the record and its
        // children.
        frame.action(command::Exclude)->trigger();
        QVERIFY(docs->hasFlags(LinkFlag::Included));
        QVERIFY(docs->childRecord(1)->hasFlags(LinkFlag::Included));
        QVERIFY(!frame.action(command::Exclude)->isChecked());
    }

    // An Internet shortcut dropped on the tree enters its URL; nothing starts.
    void droppedShortcutEntersItsUrl()
    {
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        const std::string shortcut = window.folder().str() + "/docs.url";
        // The shortcut's URL points at port 9 on the loopback address; the drop must only fill the
        // address box, and the check at the end confirms that no download starts.
        std::ofstream(shortcut) << "[InternetShortcut]\r\nURL=http://127.0.0.1:9/dropped/\r\n";
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(shortcut))});
        QWidget* target = frame.treeView().viewport();
        const QPoint at(10, 10);
        // The drag offers both copy and link; the tree must accept it and choose link.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::LinkAction);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(frame.urlBox().currentText(), QStringLiteral("http://127.0.0.1:9/dropped/"));
        QVERIFY(!window.document().downloading());
    }

    // Column widths, the tree's width and the window's place come back after a restart.
    void layoutSurvivesRestart()
    {
        WindowFixture window;
        window.start();
        CMainFrame& first = window.frame();
        first.setGeometry(40, 50, 900, 640);
        // Gives the window system time to apply the geometry before it is read back.
        QTest::qWait(50);
        first.detailsView().header()->resizeSection(LinkListModel::TypeColumn, 123);
        first.splitter().setSizes({170, 500});
        const QRect placed = first.geometry();
        const int treeWidth = first.splitter().sizes().first();
        // stop then start destroys and rebuilds the window in the same folder, so the second frame
        // reads what the first one saved.
        window.stop();
        window.start();
        CMainFrame& second = window.frame();
        QTest::qWait(50);
        QCOMPARE(second.detailsView().header()->sectionSize(LinkListModel::TypeColumn), 123);
        QCOMPARE(second.splitter().sizes().first(), treeWidth);
        QCOMPARE(second.geometry().size(), placed.size());
        QCOMPARE(second.geometry().topLeft(), placed.topLeft());
    }

    // On a first start the tree pane takes a third of the room beside the docks. A small
    // window gives its room to the link views: the docks narrow, and the two views share
    // the loss, so both keep a usable width.
    void linkViewsKeepMostOfASmallWindow()
    {
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        const QList<int> first = frame.splitter().sizes();
        // The tree has a third of the splitter when three times its width is within six pixels of
        // the total; e.g. sizes 300 and 600 give 900 - 900 = 0.
        QVERIFY2(qAbs(first.at(0) * 3 - (first.at(0) + first.at(1))) <= 6, qPrintable(QString::number(first.at(0))));
        frame.resize(1024, 640);
        QTRY_COMPARE(frame.size(), QSize(1024, 640));
        // At this size the details list still shows "Information" whole, with no sideways
        // scroll bar.
        QTest::qWait(50);
        {
            const QHeaderView* head = frame.detailsView().header();
            int total = 0;
            // The column widths together must fit the viewport, or a horizontal scroll bar would
            // appear.
            for (int column = 0; column < LinkListModel::ColumnCount; ++column)
                total += head->sectionSize(column);
            QVERIFY2(total <= frame.detailsView().viewport()->width(), qPrintable(QString::number(total)));
            QVERIFY(head->sectionSize(LinkListModel::InfoColumn)
                    >= frame.detailsView().fontMetrics().horizontalAdvance(QStringLiteral("Information")));
            // A screenshot is written only when the environment variable names a non-empty folder.
            if (const char* folder = std::getenv("VORRABINE_SCREENSHOT_DIR"); folder && *folder)
                QVERIFY(frame.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/window-1024x640.png")));
        }
        // The user drags the tree pane wide.
        frame.splitter().setSizes({340, frame.splitter().width() - 340});
        // setSizes does not emit splitterMoved, so the signal is sent by hand, making the window
        // treat the new width as the user's choice.
        emit frame.splitter().splitterMoved(340, 1);
        frame.resize(640, 420);
        QTRY_COMPARE(frame.size(), QSize(640, 420));
        QTest::qWait(50);
        const QRect views = frame.splitter().geometry();
        // At 640 by 420 the views must keep at least 384 pixels of width and 168 of height, with
        // both docks still visible.
        QVERIFY2(views.width() >= frame.width() * 6 / 10, qPrintable(QString::number(views.width())));
        QVERIFY2(views.height() >= frame.height() * 4 / 10, qPrintable(QString::number(views.height())));
        QVERIFY(frame.treeView().width() >= 120);
        QVERIFY2(frame.detailsView().width() >= frame.treeView().width(),
                 qPrintable(QString::number(frame.detailsView().width())));
        QVERIFY(frame.dock(command::ViewFilter)->isVisible());
        QVERIFY(frame.dock(command::ViewLog)->isVisible());
        if (const char* folder = std::getenv("VORRABINE_SCREENSHOT_DIR"); folder && *folder)
            QVERIFY(frame.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/small-window.png")));
    }

    // A filter that arrives as a whole (a saved filter, the wizard's, a profile's) shows
    // opened, and the Filter dock is wide enough for the wizard's usual filter: no label
    // is cut.
    void filterDockShowsAUsualFilterWhole()
    {
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        frame.resize(1100, 760);
        QTRY_COMPARE(frame.size(), QSize(1100, 760));
        // The whole tree text must parse, or the call returns false. filterTreeReplaced then makes
        // the dock rebuild its view from the document's filter.
        QVERIFY(window.document().filter().replaceFromTreeText("{9;0;1{6;1;1}}"));
        frame.filterTreeReplaced();
        QTest::qWait(50);
        FilterTreeWidget& tree = frame.filterBar().tree();
        int shown = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            const QRect row = tree.visualItemRect(item);
            QVERIFY2(!row.isEmpty(), qPrintable(item->text(0)));
            // Estimates where each label ends: the row's left edge, plus the icon, plus the text's
            // advance. That end must stay inside the viewport for no label to be cut.
            const int textEnd =
                row.left() + tree.iconSize().width() + tree.fontMetrics().horizontalAdvance(item->text(0));
            QVERIFY2(textEnd < tree.viewport()->width(), qPrintable(item->text(0)));
            ++shown;
        }
        // The iterator visits every item, so all three must have non-empty rows, that is, be
        // expanded.
        QCOMPARE(shown, 3);
        if (const char* folder = std::getenv("VORRABINE_SCREENSHOT_DIR"); folder && *folder)
            QVERIFY(frame.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/filter-dock.png")));
    }

    // The tray animation plays its six images forward and backward.
    void trayAnimationOrder()
    {
        QMenu menu;
        TrayIcon tray(&menu);
        QList<int> frames;
        // Each animate call moves one image. The expected list rises from 1 to 5, repeats 5 at the
        // turn, falls to 0, and starts rising again.
        for (int i = 0; i < 12; ++i) {
            tray.animate(QStringLiteral("3 pending"));
            frames << tray.frame();
        }
        QCOMPARE(frames, QList<int>({1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 1}));
    }

    // A saved place is taken only when all ten numbers can be read.
    void windowPlacementText()
    {
        // The last four numbers are left, top, right and bottom: 940 - 40 = 900 wide and 690 - 50
        // = 640 high. text() writes the same ten numbers back.
        const std::optional<WindowPlacement> read = ParseWindowPlacement("0, 3, -1, -1, -8, -8, 40, 50, 940, 690");
        QVERIFY(read);
        QVERIFY(read->maximized());
        QCOMPARE(read->normal, QRect(40, 50, 900, 640));
        QCOMPARE(QString::fromStdString(read->text()), QStringLiteral("0, 3, -1, -1, -8, -8, 40, 50, 940, 690"));
        // Refused inputs: empty text, three numbers, nine numbers, a letter where a number is due,
        // and a right and bottom smaller than the left and top.
        for (const char* bad : {"", "0, 1, 2", "0, 1, -1, -1, -1, -1, 10, 10, 200", "a, 1, -1, -1, -1, -1, 1, 1, 9, 9",
                                "0, 1, -1, -1, -1, -1, 50, 50, 10, 10"})
            QVERIFY2(!ParseWindowPlacement(bad), bad);
    }
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
