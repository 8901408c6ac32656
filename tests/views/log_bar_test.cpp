/*
 * Tests LogBar, which drains a LogQueue into a TextLineModel and shows it in a tree view. Each
 * test builds its own queue and bar, queues lines, then calls refresh or waits for the bar's own
 * timer. The helpers check whether a row lies wholly inside the viewport, show the bar at a fixed
 * small size and queue numbered entries. The tests cover which lines are kept, how control
 * characters are shown, scrolling that follows new lines, the tip for wide lines, clearing from
 * the context menu and the model's consistency.
 */
#include "output/log_queue.h"
#include "views/log_bar.h"
#include "views/text_line_model.h"

#include "tests/views/shown_lines.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <string>

namespace vorrabine {
namespace {

// True only when the row's whole rectangle lies inside the viewport. A row that is partly cut off
// or scrolled out gives false.
bool rowInView(const LogBar& bar, int row)
{
    const QRect rect = bar.view()->visualRect(bar.lines().index(row));
    return !rect.isEmpty() && bar.view()->viewport()->rect().contains(rect);
}

// At 300 by 150 pixels the bar has room for a few rows, so 100 or more lines must scroll. This
// returns false when the window is not exposed in time, and callers check that with QVERIFY.
bool shownWithRoomForAFewLines(LogBar& bar)
{
    bar.resize(300, 150);
    bar.show();
    return QTest::qWaitForWindowExposed(&bar);
}

// Queues "entry first" up to "entry first+count-1". For example, (0, 3) queues entry 0, entry 1
// and entry 2.
void queueNumbered(LogQueue& queue, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        queue.append("entry " + std::to_string(i));
}

} // namespace

class LogBarTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's test mode points standard locations at test folders, so settings written during the run
    // stay out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // 300 entries queued before one refresh leave only the newest 250, that is entry 50 to entry
    // 299, and the queue ends empty.
    void showsOnlyTheNewestEntriesQueuedBetweenRefreshes()
    {
        LogQueue queue;
        LogBar bar(queue);
        queueNumbered(queue, 0, 300);
        bar.refresh();
        const QStringList lines = shownLines(bar);
        QCOMPARE(lines.size(), 250);
        QCOMPARE(lines.first(), QStringLiteral("entry 50"));
        QCOMPARE(lines.last(), QStringLiteral("entry 299"));
        QCOMPARE(queue.size(), std::size_t{0});

        // Lines are kept across refreshes; the list has no length limit.
        queueNumbered(queue, 300, 250);
        bar.refresh();
        QCOMPARE(bar.lines().rowCount(), 500);
        QCOMPARE(bar.lines().line(499), QStringLiteral("entry 549"));
    }

    // A line wider than the list (the crawl's summary) scrolls sideways to its end and is
    // shown whole in a tip; a line that fits has no tip. Clearing narrows the list again.
    void longLinesScrollAndShowInATip()
    {
        LogQueue queue;
        LogBar bar(queue);
        // The view must have a real size, or the scroll range and tip checks would mean nothing.
        QVERIFY(shownWithRoomForAFewLines(bar));
        const QString summary = QStringLiteral("Downloaded 1234 files (45.6Mb) from 12 servers in 0:12:34 at 61.9Kb/s; "
                                               "78 failed, 9 skipped by the filters, 3 refused by robots.txt");
        queue.append("short");
        queue.append(summary.toStdString());
        bar.refresh();
        QTreeView* view = bar.view();
        QScrollBar* sideways = view->horizontalScrollBar();
        // The long line is wider than the 300-pixel bar, so the sideways range opens once the
        // column has been fitted.
        QTRY_VERIFY(sideways->maximum() > 0);
        const int full = view->fontMetrics().horizontalAdvance(summary);
        sideways->setValue(sideways->maximum());
        const QRect longRow = view->visualRect(bar.lines().index(1));
        // Scrolled fully right, the long row's text must end inside the viewport. This means the
        // column is at least as wide as the text.
        QVERIFY(longRow.left() + full <= view->viewport()->width());

        // Sends the viewport the same help event a hovering pointer would. It is aimed at the
        // middle of the viewport, at the row's height.
        auto tipAt = [view](const QRect& row) {
            const QPoint at(view->viewport()->width() / 2, row.center().y());
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
        };
        tipAt(longRow);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), summary);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        sideways->setValue(0);
        tipAt(view->visualRect(bar.lines().index(0)));
        // Gives a tip time to appear, so that its absence shows that none was asked for.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());

        bar.clear();
        // Clearing resets the measured width, so the column shrinks back to the viewport and the
        // sideways range closes.
        QTRY_COMPARE(sideways->maximum(), 0);
    }

    void controlCharactersShowAsSpaces_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("a b");
        // A CR and LF pair becomes two spaces, one for each character.
        QTest::newRow("line breaks") << QByteArray("one\r\ntwo\nthree") << QStringLiteral("one  two three");
        QTest::newRow("other controls") << QByteArray("x\x01y\x1bz\x7f") << QStringLiteral("x y z ");
        QTest::newRow("unicode line separator") << QByteArray("p\xe2\x80\xa8q") << QStringLiteral("p q");
        QTest::newRow("printable kept") << QByteArray("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x86\x92 /a?b=c")
                                        << QStringLiteral(u"Grüße → /a?b=c");
        // An empty entry still gives one row, which holds an empty string.
        QTest::newRow("empty entry") << QByteArray() << QString();
    }

    void controlCharactersShowAsSpaces()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, shown);
        LogQueue queue;
        LogBar bar(queue);
        queue.append(entry.toStdString());
        bar.refresh();
        QCOMPARE(shownLines(bar), QStringList{shown});
    }

    void followsNewLinesOnlyWhileTheEndIsInView()
    {
        LogQueue queue;
        LogBar bar(queue);
        QVERIFY(shownWithRoomForAFewLines(bar));

        // An empty list follows: the last of the first batch is in view.
        queueNumbered(queue, 0, 100);
        bar.refresh();
        // In a 150-pixel bar, 100 lines cannot all fit. Seeing the last row and not the first
        // shows the view scrolled to the end.
        QVERIFY(rowInView(bar, 99));
        QVERIFY(!rowInView(bar, 0));

        // Still at the end: the next batch is followed.
        queueNumbered(queue, 100, 20);
        bar.refresh();
        QVERIFY(rowInView(bar, 119));

        // Scrolled back by the user: new lines go in below without moving the view.
        bar.view()->scrollToTop();
        queueNumbered(queue, 120, 20);
        bar.refresh();
        QVERIFY(rowInView(bar, 0));
        QVERIFY(!rowInView(bar, 139));
        QCOMPARE(bar.lines().rowCount(), 140);

        // Back at the end, it follows again.
        bar.view()->scrollToBottom();
        queueNumbered(queue, 140, 20);
        bar.refresh();
        QVERIFY(rowInView(bar, 159));
    }

    void aBurstAfterASingleLineIsFollowed()
    {
        LogQueue queue;
        LogBar bar(queue);
        QVERIFY(shownWithRoomForAFewLines(bar));
        queue.append("Command-Line mode activated.");
        bar.refresh();
        queueNumbered(queue, 1, 100);
        bar.refresh();
        // After a single line, the whole next batch is followed down to its last row, row 100.
        QVERIFY(rowInView(bar, 100));
    }

    void clearLogEmptiesTheListAndLaterEntriesAppear()
    {
        LogQueue queue;
        LogBar bar(queue);
        queueNumbered(queue, 0, 3);
        bar.refresh();
        // This entry is still in the queue when the log is cleared, which shows that clearing
        // leaves the queue alone.
        queue.append("queued before the clear");

        QMenu* menu = bar.contextMenu();
        QCOMPARE(menu->title(), QStringLiteral("Log"));
        QCOMPARE(menu->actions().size(), 1);
        QAction* clearLog = menu->actions().first();
        QCOMPARE(clearLog->text(), QStringLiteral("&Clear Log"));
        QVERIFY(clearLog->isEnabled());
        clearLog->trigger();
        // Triggering the menu item empties the list at once, without waiting for a refresh.
        QCOMPARE(bar.lines().rowCount(), 0);

        // The queue is not touched: what waited there still shows, and so does what follows.
        queue.append("logged after the clear");
        bar.refresh();
        QCOMPARE(shownLines(bar), (QStringList{"queued before the clear", "logged after the clear"}));
    }

    void contextMenuRunsTheWindowsClearLogCommand()
    {
        LogQueue queue;
        LogBar bar(queue);
        QAction command(QStringLiteral("Cl&ear Log"));
        QObject::connect(&command, &QAction::triggered, &bar, &LogBar::clear);
        // When a window command is set, the menu's item runs that command rather than acting
        // alone. Disabling the command also disables the item.
        bar.setClearLogAction(&command);
        QSignalSpy runs(&command, &QAction::triggered);

        queueNumbered(queue, 0, 2);
        bar.refresh();
        QAction* item = bar.contextMenu()->actions().first();
        QCOMPARE(item->text(), QStringLiteral("&Clear Log"));
        item->trigger();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(bar.lines().rowCount(), 0);

        command.setEnabled(false);
        QVERIFY(!bar.contextMenu()->actions().first()->isEnabled());
    }

    void timerDrainsTheQueue()
    {
        LogQueue queue;
        LogBar bar(queue);
        queue.append("first");
        // No refresh is called here. Only the bar's timer can move the entry, so the test allows 3
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(bar), QStringList{"first"}, 3000);
        queue.append("second");
        QTRY_COMPARE_WITH_TIMEOUT(bar.lines().rowCount(), 2, 3000);
    }

    void modelIsConsistent()
    {
        LogQueue queue;
        LogBar bar(queue);
        // The tester watches every signal the model sends during the refresh, clear, refresh
        // sequence below, and fails the test on any inconsistency.
        QAbstractItemModelTester tester(&bar.lines(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        queueNumbered(queue, 0, 10);
        bar.refresh();
        bar.clear();
        queueNumbered(queue, 10, 5);
        bar.refresh();
        QCOMPARE(bar.lines().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Log Information"));
    }
};

} // namespace vorrabine

QTEST_MAIN(vorrabine::LogBarTest)
#include "log_bar_test.moc"
