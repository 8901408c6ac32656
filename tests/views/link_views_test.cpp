#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "tests/support/temp_dir.h"
#include "views/link_list_model.h"
#include "views/link_tree_model.h"
#include "views/link_view_updater.h"
#include "views/view_notification_queue.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <fstream>

using namespace vorrabine;

namespace {

using namespace std::chrono_literals;

// A link tree without a crawl: records made the way a page's links make them.
struct Site {
    Site()
    {
        controller.settings().saveFolder = folder.str();
        controller.applySettings();
        if (!controller.tree().setRoot("http://127.0.0.1:1/"))
            qFatal("root refused");
    }
    LinkRecord& root() { return controller.tree().root(); }
    LinkRecord& add(LinkRecord& page, const char* link)
    {
        std::optional<ResolvedLink> found = controller.tree().resolveFoundLink(page, link);
        if (!found || !found->record)
            qFatal("link refused: %s", link);
        return *found->record;
    }
    void showAllLinks(bool on)
    {
        controller.settings().setFlag(Settings::showAllLinks, on);
        controller.context().showAllLinks.store(on);
    }

    test::TempDir folder;
    CrawlController controller;
};

QStringList column(const LinkListModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, column), Qt::DisplayRole).toString();
    return texts;
}

QStringList urls(const LinkListModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << QString::fromStdString(model.record(row)->url()).section(QLatin1Char('/'), -1);
    return texts;
}

// Titles whose order, ignoring case, is the reverse of the records' URLs.
void TitleAgainstUrlOrder(LinkRecord& a, LinkRecord& b, LinkRecord& c)
{
    a.setTitle("Zebra");
    b.setTitle("mango");
    c.setTitle("Apple");
}

} // namespace

class LinkViewsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // On a first start the list needs no sideways scroll bar, keeps "Information" in
    // view and readable, and gives the short columns room for their usual texts (an HTML
    // page's type, a late date); a narrower list, or a URL column saved too wide, gives
    // up URL room first. Long URLs lose their middle.
    void columnsFitTheirContents_data()
    {
        QTest::addColumn<int>("savedUrlWidth");
        QTest::newRow("first start") << 0;
        QTest::newRow("URL saved too wide") << 900;
    }
    void columnsFitTheirContents()
    {
        QFETCH(int, savedUrlWidth);
        Site site;
        site.add(site.root(), "a-long-directory-name/with-a-long-page-name-below-it/and-a-query.html?page=1");
        CVorrabineDetailsView view;
        view.resize(760, 240);
        const QString urlHeader = view.linkModel().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
        view.applyColumnWidths([&](const QString& header) { return header == urlHeader ? savedUrlWidth : 0; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.linkModel().list(&site.root());
        const QFontMetrics metrics = view.fontMetrics();
        const QString htmlType =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("x.html"), QMimeDatabase::MatchExtension).comment();
        const QString lateDate =
            QLocale().toString(QDateTime(QDate(2026, 11, 30), QTime(22, 45, 58)), QLocale::ShortFormat);
        QHeaderView* head = view.header();
        for (const int width : {760, 640}) {
            view.resize(width, 240);
            QTRY_COMPARE(view.width(), width);
            int total = 0;
            for (int column = 0; column < LinkListModel::ColumnCount; ++column)
                total += head->sectionSize(column);
            QVERIFY2(total <= view.viewport()->width(), qPrintable(QString::number(width)));
            QVERIFY(head->sectionSize(LinkListModel::InfoColumn)
                    >= metrics.horizontalAdvance(QStringLiteral("Information")));
            QVERIFY(head->sectionSize(LinkListModel::TypeColumn) > metrics.horizontalAdvance(htmlType) + 8);
            QVERIFY(head->sectionSize(LinkListModel::ModifiedColumn) > metrics.horizontalAdvance(lateDate) + 8);
            QVERIFY(head->sectionSize(LinkListModel::UrlColumn) >= metrics.averageCharWidth() * 12);
        }
        // Narrower still, the URL column gives up room before any other.
        const int urlAt640 = head->sectionSize(LinkListModel::UrlColumn);
        const int typeAt640 = head->sectionSize(LinkListModel::TypeColumn);
        view.resize(630, 240);
        QTRY_COMPARE(view.width(), 630);
        QVERIFY(head->sectionSize(LinkListModel::UrlColumn) < urlAt640);
        QCOMPARE(head->sectionSize(LinkListModel::TypeColumn), typeAt640);
        QCOMPARE(view.textElideMode(), Qt::ElideMiddle);
        // Smaller still (the list of a 1024x640 window beside its docks), a list arranged
        // from its contents lets the short columns give up what their headers do not need:
        // "Information" stays in view, whole, without a sideways scroll bar.
        if (savedUrlWidth == 0) {
            view.resize(505, 240);
            QTRY_COMPARE(view.width(), 505);
            int total = 0;
            for (int column = 0; column < LinkListModel::ColumnCount; ++column)
                total += head->sectionSize(column);
            QVERIFY2(total <= view.viewport()->width(), qPrintable(QString::number(total)));
            QVERIFY(head->sectionSize(LinkListModel::InfoColumn)
                    >= metrics.horizontalAdvance(QStringLiteral("Information")));
            QVERIFY(head->sectionSize(LinkListModel::TypeColumn) < typeAt640);
            view.resize(640, 240);
            QTRY_COMPARE(head->sectionSize(LinkListModel::TypeColumn), typeAt640);
        }
        // A larger view font widens the columns that were sized from their contents.
        if (savedUrlWidth == 0) {
            view.resize(1000, 240);
            QTRY_COMPARE(view.width(), 1000);
            QFont larger = view.font();
            larger.setPointSize(larger.pointSize() + 6);
            view.setFont(larger);
            QVERIFY(head->sectionSize(LinkListModel::TypeColumn)
                    > QFontMetrics(larger).horizontalAdvance(htmlType) + 8);
        }
    }

    // Sizes: the announced size, else the bytes read, else "n/a".
    void sizeColumnTexts()
    {
        Site site;
        LinkRecord& announced = site.add(site.root(), "a.html");
        announced.setContentLength(1536);
        LinkRecord& read = site.add(site.root(), "b.html");
        read.setBytesRead(2048);
        LinkRecord& none = site.add(site.root(), "c.html");
        QCOMPARE(LinkListModel::sizeText(announced), QStringLiteral("1.5Kb"));
        QCOMPARE(LinkListModel::sizeText(read), QStringLiteral("2.0Kb"));
        QCOMPARE(LinkListModel::sizeText(none), QStringLiteral("n/a"));
        QCOMPARE(LinkListModel::modifiedText(none), QStringLiteral("n/a"));
    }

    // The same column goes ascending, descending, unsorted (rows stay), ascending again.
    void sortCycleOnSize()
    {
        Site site;
        LinkRecord& folder = site.add(site.root(), "d/");
        site.add(folder, "big.html").setContentLength(300);
        site.add(folder, "small.html").setContentLength(100);
        site.add(folder, "mid.html").setContentLength(200);
        LinkListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.list(&folder);
        QCOMPARE(model.rowCount(), 3);
        model.clickColumn(LinkListModel::SizeColumn);
        QCOMPARE(model.sortDirection(), 1);
        QCOMPARE(urls(model), QStringList({"small.html", "mid.html", "big.html"}));
        model.clickColumn(LinkListModel::SizeColumn);
        QCOMPARE(model.sortDirection(), -1);
        QCOMPARE(urls(model), QStringList({"big.html", "mid.html", "small.html"}));
        model.clickColumn(LinkListModel::SizeColumn);
        QCOMPARE(model.sortDirection(), 0);
        QCOMPARE(urls(model), QStringList({"big.html", "mid.html", "small.html"}));
        model.clickColumn(LinkListModel::SizeColumn);
        QCOMPARE(model.sortDirection(), 1);
        QCOMPARE(urls(model), QStringList({"small.html", "mid.html", "big.html"}));
        // Another column starts ascending at once.
        model.clickColumn(LinkListModel::UrlColumn);
        QCOMPARE(model.sortedColumn(), int(LinkListModel::UrlColumn));
        QCOMPARE(model.sortDirection(), 1);
        QCOMPARE(urls(model), QStringList({"big.html", "mid.html", "small.html"}));
    }

    // Records without a known time come first when ascending.
    void lastModifiedOrder()
    {
        Site site;
        LinkRecord& folder = site.add(site.root(), "d/");
        const FileTime base = std::chrono::system_clock::from_time_t(1700000000);
        site.add(folder, "new.html").setServerModified(base + 3600s);
        site.add(folder, "unknown.html");
        site.add(folder, "old.html").setServerModified(base);
        LinkListModel model;
        model.list(&folder);
        model.clickColumn(LinkListModel::ModifiedColumn);
        QCOMPARE(urls(model), QStringList({"unknown.html", "old.html", "new.html"}));
        QCOMPARE(column(model, LinkListModel::ModifiedColumn).first(), QStringLiteral("n/a"));
        model.clickColumn(LinkListModel::ModifiedColumn);
        QCOMPARE(urls(model), QStringList({"new.html", "old.html", "unknown.html"}));
    }

    // The node's own row heads the list only when walking down from its parent.
    void ownRowWhenWalkingDown()
    {
        Site site;
        LinkRecord& folder = site.add(site.root(), "d/");
        site.add(folder, "x.html");
        LinkListModel model;
        model.list(&site.root());
        QCOMPARE(model.record(0), &site.root());
        model.list(&folder);
        QCOMPARE(model.record(0), &folder);
        QCOMPARE(model.rowCount(), 2);
        model.list(&site.root());
        model.list(&folder);
        model.list(&folder); // a jump from elsewhere: only the children
        QCOMPARE(model.rowCount(), 1);
    }

    // Rows exist only under expanded records; new records take their places in label order.
    void treeRowsOnlyUnderExpandedRecords()
    {
        Site site;
        LinkRecord& folder = site.add(site.root(), "d/");
        for (int i = 0; i < 500; ++i)
            site.add(folder, ("p" + std::to_string(i) + ".html").c_str());
        LinkTreeModel model;
        model.rebuild(&site.root());
        QCOMPARE(model.rowsHeld(), std::size_t(1));
        const QModelIndex root = model.index(0, 0);
        QVERIFY(model.hasChildren(root));
        QVERIFY(model.canFetchMore(root));
        model.fetchMore(root);
        QCOMPARE(model.rowCount(root), 1);
        const QModelIndex folderIndex = model.index(0, 0, root);
        QCOMPARE(model.record(folderIndex), &folder);
        QCOMPARE(model.rowCount(folderIndex), 0);
        QCOMPARE(model.rowsHeld(), std::size_t(2));
        model.fetchMore(folderIndex);
        QCOMPARE(model.rowCount(folderIndex), 500);
        LinkRecord& late = site.add(folder, "late.html");
        model.addInserted({&late, &late});
        QCOMPARE(model.rowCount(folderIndex), 501);
        QCOMPARE(model.record(model.index(0, 0, folderIndex)), &late); // "late" before "p0"
        QCOMPARE(model.indexOf(&late).row(), 0);
        model.collapse(folderIndex);
        QCOMPARE(model.rowsHeld(), std::size_t(2));
        // A record under a collapsed parent gets no row.
        LinkRecord& hidden = site.add(folder, "hidden.html");
        model.addInserted({&hidden});
        QVERIFY(!model.indexOf(&hidden).isValid());
    }

    // The tester fetches every row itself, then watches a batch of new records arrive.
    void treeModelPassesTester()
    {
        Site site;
        LinkRecord& folder = site.add(site.root(), "d/");
        site.add(folder, "b.html");
        site.add(folder, "A.html");
        site.add(site.root(), "top.html");
        LinkTreeModel model;
        model.rebuild(&site.root());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex folderIndex = model.indexOf(&folder);
        QVERIFY(folderIndex.isValid());
        // Siblings are in label order without regard to case.
        QCOMPARE(model.data(model.index(0, 0, folderIndex), Qt::DisplayRole).toString().right(6),
                 QStringLiteral("A.html"));
        LinkRecord& late1 = site.add(folder, "c.html");
        LinkRecord& late2 = site.add(site.root(), "other.html");
        model.addInserted({&late1, &late2});
        QCOMPARE(model.rowCount(folderIndex), 3);
        QVERIFY(model.indexOf(&late2).isValid());
    }

    // Rows are ordered by what they show: a title that arrives moves its row among its
    // siblings (the selection goes with it), and pending counts never move a row.
    void treeKeepsLabelOrderAsTitlesArrive()
    {
        Site site;
        LinkRecord& a = site.add(site.root(), "a.html");
        LinkRecord& b = site.add(site.root(), "b.html");
        LinkRecord& c = site.add(site.root(), "c.html");
        LinkTreeModel model;
        model.rebuild(&site.root());
        const QModelIndex root = model.index(0, 0);
        model.fetchMore(root);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto order = [&] {
            QList<LinkRecord*> rows;
            for (int row = 0; row < model.rowCount(root); ++row)
                rows << model.record(model.index(row, 0, root));
            return rows;
        };
        QCOMPARE(order(), QList<LinkRecord*>({&a, &b, &c}));
        const QPersistentModelIndex selected(model.indexOf(&a));

        TitleAgainstUrlOrder(a, b, c);
        model.reorderChanged({&a, &b, &c});
        QCOMPARE(order(), QList<LinkRecord*>({&c, &b, &a}));
        QCOMPARE(selected.row(), 2);
        QCOMPARE(model.record(selected), &a);

        // "Apple (1)" would sort after "Apple", yet the row stays put.
        LinkRecord& d = site.add(site.root(), "d.html");
        d.setTitle("Apple ");
        site.add(c, "below.html");
        model.addInserted({&d});
        model.reorderChanged({&c});
        QCOMPARE(order(), QList<LinkRecord*>({&c, &d, &b, &a}));
    }

    // Until a column is clicked the details list shows its rows in the tree's order, the
    // node's own row first; a column's order then stays the user's choice.
    void detailsFollowTheTreeOrderUntilAColumnIsClicked()
    {
        Site site;
        LinkRecord& a = site.add(site.root(), "a.html");
        LinkRecord& b = site.add(site.root(), "b.html");
        LinkRecord& c = site.add(site.root(), "c.html");
        LinkListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.list(&site.root());
        const QPersistentModelIndex selected = model.index(model.rowOf(&a), 0);
        TitleAgainstUrlOrder(a, b, c);
        model.update({&a, &b, &c});
        QCOMPARE(urls(model), QStringList({"", "c.html", "b.html", "a.html"}));
        QCOMPARE(model.record(selected.row()), &a);
        model.clickColumn(LinkListModel::UrlColumn);
        QCOMPARE(urls(model), QStringList({"", "a.html", "b.html", "c.html"}));
        a.setTitle("Aardvark");
        model.update({&a});
        QCOMPARE(urls(model), QStringList({"", "a.html", "b.html", "c.html"}));
    }

    // The details list shows the same pending counts as the tree: a record found further
    // down refreshes the labels of the rows above it.
    void detailsLabelsFollowPendingCounts()
    {
        Site site;
        LinkRecord& folder = site.add(site.root(), "d/");
        LinkListModel model;
        model.list(&site.root());
        QCOMPARE(model.record(0), &site.root());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        LinkRecord& deep = site.add(folder, "deep.html"); // not listed: its parent is not shown
        model.update({&deep});
        QVERIFY(model.data(model.index(0, LinkListModel::UrlColumn), Qt::DisplayRole).toString().endsWith("(2)"));
        bool rootRowShownAnew = false;
        for (const QList<QVariant>& signal : changed) {
            const auto first = signal.at(0).value<QModelIndex>();
            const auto last = signal.at(1).value<QModelIndex>();
            QVERIFY(first.row() == last.row()); // a row whose count did not move is left alone
            rootRowShownAnew = rootRowShownAnew || (first.row() == 0 && first.column() == LinkListModel::UrlColumn);
        }
        QVERIFY(rootRowShownAnew);
        QCOMPARE(changed.count(), 2); // the root's row and d/'s
    }

    // With "All Links" off, records the filters excluded disappear, and a record whose
    // children are all excluded shows no expand button; on, they are back.
    void allLinksHidesExcludedRecords()
    {
        Site site;
        LinkRecord& kept = site.add(site.root(), "kept.html");
        LinkRecord& gone = site.add(site.root(), "gone.html");
        LinkRecord& onlyChild = site.add(kept, "only.html");
        gone.addFlags(LinkFlag::Excluded);
        onlyChild.addFlags(LinkFlag::Excluded);
        site.showAllLinks(false);
        LinkTreeModel model;
        model.rebuild(&site.root());
        const QModelIndex root = model.index(0, 0);
        model.fetchMore(root);
        QCOMPARE(model.rowCount(root), 1);
        const QModelIndex keptIndex = model.index(0, 0, root);
        QCOMPARE(model.record(keptIndex), &kept);
        QVERIFY(!model.hasChildren(keptIndex));
        site.showAllLinks(true);
        model.rebuild(&site.root());
        model.fetchMore(model.index(0, 0));
        QCOMPARE(model.rowCount(model.index(0, 0)), 2);
        QVERIFY(model.hasChildren(model.indexOf(&kept)));
    }

    // Worker notifications reach the views in batches; the tree view keeps expansion in
    // the records across a rebuild.
    void batchedUpdatesAndExpansionSurviveRebuild()
    {
        Site site;
        ViewNotificationQueue queue;
        CVorrabineTreeView tree;
        CVorrabineDetailsView details;
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        LinkViewUpdater updater(queue, tree, details, [&site] { return &site.root(); });
        site.controller.setViewSink(&queue);
        updater.rebuild();
        QCOMPARE(tree.selectedRecord(), &site.root());
        LinkRecord& folder = site.add(site.root(), "d/");
        std::thread worker([&] {
            for (int i = 0; i < 50; ++i)
                site.add(folder, ("w" + std::to_string(i) + ".html").c_str());
        });
        worker.join();
        QTRY_COMPARE(details.linkModel().rowCount(), 2); // the root's own row and d/
        // The root was expanded before it had children; they appear under it all the same.
        QVERIFY(tree.linkModel().indexOf(&folder).isValid());
        tree.expand(tree.linkModel().indexOf(&folder));
        QCOMPARE(tree.linkModel().rowCount(tree.linkModel().indexOf(&folder)), 50);
        QVERIFY(folder.expanded());
        tree.selectRecord(&folder);
        QCOMPARE(details.linkModel().shownNode(), &folder);
        updater.rebuild();
        QVERIFY(tree.isExpanded(tree.linkModel().indexOf(&folder)));
        QCOMPARE(tree.selectedRecord(), &folder);
        site.controller.setViewSink(nullptr);
    }

    // The end of a crawl reaches the window at the next turn of the event loop, with the
    // changes queued before it, not after the batch delay.
    void crawlEndIsTakenAtOnce()
    {
        Site site;
        ViewNotificationQueue queue;
        CVorrabineTreeView tree;
        CVorrabineDetailsView details;
        LinkViewUpdater updater(queue, tree, details, [&site] { return &site.root(); });
        updater.rebuild();
        QSignalSpy finished(&updater, &LinkViewUpdater::crawlFinished);
        std::thread worker([&] {
            queue.notify(static_cast<int>(ViewCode::RecordChanged), &site.root());
            queue.notify(static_cast<int>(ViewCode::CrawlFinished), nullptr);
        });
        worker.join();
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
        QVERIFY(queue.take().changed.empty());
    }

    // A dropped Internet shortcut gives its URL, not its own path; text stays text.
    void droppedShortcutGivesItsUrl()
    {
        test::TempDir folder;
        const std::string path = folder.str() + "/site.url";
        std::ofstream(path) << "[InternetShortcut]\r\nURL=http://example.org/docs/\r\n";
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QCOMPARE(CVorrabineView::droppedText(file), QStringLiteral("http://example.org/docs/"));
        QMimeData text;
        text.setText(QStringLiteral("  http://example.org/  "));
        QCOMPARE(CVorrabineView::droppedText(text), QStringLiteral("http://example.org/"));
    }
};

QTEST_MAIN(LinkViewsTest)
#include "link_views_test.moc"
