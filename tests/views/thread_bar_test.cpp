/*
 * Tests ThreadBar, which copies a ThreadStatusTable's per-slot lines into its model as "slot+1:
 * text". A second crawl overwrites the slots it sets and keeps the rows of the others. A slot with
 * an empty line shows as an empty row. The bar's timer copies only when the table has changed.
 */
#include "output/thread_status_table.h"
#include "views/text_line_model.h"
#include "views/thread_bar.h"

#include "tests/views/shown_lines.h"

#include <QAbstractItemModelTester>
#include <QStandardPaths>
#include <QtTest>

namespace vorrabine {

class ThreadBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void secondCrawlUpdatesItsSlotsAndKeepsTheOthers()
    {
        ThreadStatusTable table;
        ThreadBar bar(table);
        QAbstractItemModelTester tester(&bar.lines(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        for (int slot = 0; slot < 4; ++slot)
            table.set(slot, "Downloading /page" + std::to_string(slot) + ".html");
        bar.refresh();
        QCOMPARE(shownLines(bar),
                 (QStringList{"1: Downloading /page0.html", "2: Downloading /page1.html", "3: Downloading /page2.html",
                              "4: Downloading /page3.html"}));
        // Ended threads keep their slot numbers, so the rows are replaced in place rather than
        // removed.
        for (int slot = 0; slot < 4; ++slot)
            table.set(slot, "Thread ended");
        bar.refresh();
        QCOMPARE(shownLines(bar),
                 (QStringList{"1: Thread ended", "2: Thread ended", "3: Thread ended", "4: Thread ended"}));

        // A second crawl with two workers: the table holds their lines only.
        table.clear();
        table.set(0, "Initialising thread");
        table.set(1, "Reading robots file.");
        // The table now holds only slots 0 and 1. Rows 3 and 4 keep the "Thread ended" text from
        // the first crawl.
        bar.refresh();
        QCOMPARE(
            shownLines(bar),
            (QStringList{"1: Initialising thread", "2: Reading robots file.", "3: Thread ended", "4: Thread ended"}));
    }

    void slotWithoutALineShowsEmpty()
    {
        ThreadStatusTable table;
        ThreadBar bar(table);
        table.set(0, "Received response");
        table.set(1, "Received response");
        bar.refresh();
        // An empty line shows as an empty row, with no slot number in front.
        table.set(0, "");
        table.set(2, "Downloading /a");
        bar.refresh();
        QCOMPARE(shownLines(bar), (QStringList{"", "2: Received response", "3: Downloading /a"}));
    }

    void timerCopiesOnlyChangedLines()
    {
        ThreadStatusTable table;
        ThreadBar bar(table);
        table.set(0, "Initialising thread");
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(bar), QStringList{"1: Initialising thread"}, 3000);

        // Nothing changed in the table: the bar's own text stays.
        bar.lines().assignLeading({QStringLiteral("marker")});
        // Two refresh periods give the timer at least one chance to run.
        QTest::qWait(2 * static_cast<int>(ThreadBar::RefreshPeriod.count()));
        QCOMPARE(shownLines(bar), QStringList{"marker"});
        QCOMPARE(bar.lines().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Thread Information"));
    }
};

} // namespace vorrabine

QTEST_MAIN(vorrabine::ThreadBarTest)
#include "thread_bar_test.moc"
