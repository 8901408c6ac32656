/*
 * Drives the filter bar widget through its buttons, keys, clipboard and context menu, and checks
 * the filter tree text and the change count it leaves behind. Most tests build a BarFixture from a
 * tree text, whose first number in each brace group is the condition's kind code, as the
 * configurator's recorded kinds confirm. The fixture swaps the real dialogs for
 * AnsweringConfigurator, so Add and Modify run without blocking. The last test runs the whole
 * window against a local HTTP server, showing that deleting a filter turns excluded links back to
 * pending for the next Go.
 */
#include "app/ui/command_ids.h"
#include "app/ui/filter_bar.h"
#include "app/ui/filter_tree_widget.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "crawl/link_tree.h"
#include "crawl/url_registry.h"
#include "filters/date_conditions.h"
#include "filters/depth_conditions.h"
#include "filters/download_time_condition.h"
#include "filters/filter_tree.h"
#include "filters/keyword_condition.h"
#include "filters/size_condition.h"
#include "filters/type_conditions.h"
#include "filters/url_conditions.h"
#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/ui/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

// Answers every dialog at once. While a condition is configured, a second thread tries
// the node's lock, as a worker reaching that node would.
class AnsweringConfigurator : public ConditionConfigurator {
public:
    // What every configure call returns: true acts as OK, false as Cancel, so a test can flip it
    // between clicks.
    bool answer = true;
    // Kind codes of the conditions configured so far, in call order; Add records the kind even
    // when the answer is Cancel.
    std::vector<int> kinds;
    // Result of the most recent lock probe only; each configure call overwrites it.
    bool lockWasFree = true;

    bool configure(SizeCondition& c) override { return note(c); }
    bool configure(ModifiedDateCondition& c) override { return note(c); }
    bool configure(ObjectTypeCondition& c) override { return note(c); }
    bool configure(MimeTypeCondition& c) override { return note(c); }
    bool configure(UrlCondition& c) override { return note(c); }
    bool configure(DepthCondition& c) override { return note(c); }
    bool configure(DownloadTimeCondition& c) override { return note(c); }
    bool configure(ExtensionCondition& c) override { return note(c); }
    bool configure(ServerDepthCondition& c) override { return note(c); }
    bool configure(RecentChangeCondition& c) override { return note(c); }
    bool configure(KeywordCondition& c) override { return note(c); }

private:
    // Records the kind, then probes the lock from another thread, because a try_lock from this
    // thread would not show whether the bar holds it. Capturing by reference is sound only because
    // the thread is joined before returning.
    bool note(FilterCondition& condition)
    {
        kinds.push_back(condition.kindCode());
        std::thread worker([&] {
            std::unique_lock attempt(condition.lock(), std::try_to_lock);
            lockWasFree = attempt.owns_lock();
        });
        worker.join();
        return answer;
    }
};

// A bar over a tree of its own, with settings in a temporary folder.
struct BarFixture {
    // The tree is filled before the bar exists, but attach is left to the test, so expanded marks
    // can be set first; the parse result is discarded, so a bad text just leaves an empty tree.
    explicit BarFixture(std::string_view treeText = {})
    {
        if (!treeText.empty())
            (void)tree.replaceFromTreeText(treeText);
        // Created after config, tree and configurator are constructed, so the bar reads its stored
        // settings from the temporary folder.
        bar = std::make_unique<CFilterBar>();
        bar->setConfigurator(&configurator);
        bar->resize(300, 200);
    }
    void attach()
    {
        // Each change the bar reports raises changes by one; tests compare it to count edits, not
        // clicks.
        bar->attach(tree.root(), [this] { ++changes; });
    }
    FilterCondition* child(const FilterCondition& node, std::size_t index)
    {
        // Assumes every child node is a FilterCondition.
        return static_cast<FilterCondition*>(node.childAt(index));
    }
    void select(const FilterCondition* node)
    {
        QTreeWidgetItem* item = bar->tree().itemOf(node);
        // QVERIFY in a void helper only returns from the helper; the calling test goes on and
        // fails at its next check.
        QVERIFY(item);
        bar->tree().setCurrentItem(item);
    }
    void expandAll()
    {
        // Depth-first walk with an explicit stack, marking every node open, the root included, so
        // attach and rebuild create every item.
        std::vector<TreeNode*> todo{&tree.root()};
        while (!todo.empty()) {
            TreeNode* node = todo.back();
            todo.pop_back();
            node->setExpanded(true);
            for (TreeNode* below : node->children())
                todo.push_back(below);
        }
    }

    // Members are destroyed in reverse order, so the bar, which points at the configurator and the
    // tree root, goes first and the temporary settings folder last.
    ScopedConfigHome config;
    FilterTree tree;
    AnsweringConfigurator configurator;
    std::unique_ptr<CFilterBar> bar;
    int changes = 0;
};

// Returns -1 when no entry carries that code, which setCurrentIndex treats as no selection.
int kindEntry(const QComboBox& list, int code)
{
    return list.findData(code);
}

} // namespace

class FilterBarTest : public QObject {
    Q_OBJECT
private slots:
    // Add puts the condition under the selected node, however deep; Cancel adds nothing.
    void addUnderSelectedDeepNode()
    {
        // The selected node is the grandchild {6;3;1}, two levels below the root.
        BarFixture f("{9;0;1{6;3;1}}");
        f.expandAll();
        f.attach();
        FilterCondition* deep = f.child(*f.child(f.tree.root(), 0), 0);
        f.select(deep);
        f.bar->kindList().setCurrentIndex(kindEntry(f.bar->kindList(), 3));

        // With Cancel the dialog is still asked, hence the first 3 in kinds, yet the tree and
        // change count stay as they were.
        f.configurator.answer = false;
        QTest::mouseClick(&f.bar->addButton(), Qt::LeftButton);
        QCOMPARE(f.tree.writeTreeText(), std::string("{9;0;1{6;3;1}}"));
        QCOMPARE(f.changes, 0);

        f.configurator.answer = true;
        QTest::mouseClick(&f.bar->addButton(), Qt::LeftButton);
        QCOMPARE(f.configurator.kinds, (std::vector<int>{3, 3}));
        // The new {3;1} lands inside the selected grandchild's braces.
        QCOMPARE(f.tree.writeTreeText(), std::string("{9;0;1{6;3;1{3;1}}}"));
        QCOMPARE(f.changes, 1);
        // The tree shows the new condition under the node that stayed selected.
        QTreeWidgetItem* deepItem = f.bar->tree().itemOf(deep);
        QVERIFY(deepItem && deepItem->isSelected());
        QCOMPARE(deepItem->childCount(), 1);
        QCOMPARE(deepItem->child(0)->text(0), QStringLiteral("HTML pages"));

        // With nothing selected the root is the parent.
        f.bar->tree().clearSelection();
        // Clearing only the selection is not enough; the current item is also reset so the bar has
        // no node to add under.
        f.bar->tree().setCurrentItem(nullptr);
        QTest::mouseClick(&f.bar->addButton(), Qt::LeftButton);
        // The new root child is written before {9;...}, so children are not kept in insertion
        // order.
        QCOMPARE(f.tree.writeTreeText(), std::string("{3;1}{9;0;1{6;3;1{3;1}}}"));
    }

    // A new condition shows at once under a parent that was closed, which stays selected
    // for the next one, and so do pasted ones.
    void addAndPasteShowTheNewConditions()
    {
        // As written back in the copy test, index 0 is {3;0} and index 1 is {9;0;1}.
        BarFixture f("{9;0;1}{3;0}");
        f.attach();
        FilterCondition* server = f.child(f.tree.root(), 1);
        QCOMPARE(QString::fromStdString(server->labelText()), QStringLiteral("Links on this server"));
        // With the root marked closed, rebuild creates no child items at all, so the later add
        // must itself open the parent and create the new item.
        f.tree.root().setExpanded(false);
        f.bar->rebuild();
        QCOMPARE(f.bar->tree().topLevelItem(0)->childCount(), 0);
        f.tree.root().setExpanded(true);
        f.bar->rebuild();
        f.select(server);
        f.bar->kindList().setCurrentIndex(kindEntry(f.bar->kindList(), 3));
        QTest::mouseClick(&f.bar->addButton(), Qt::LeftButton);
        QCOMPARE(f.changes, 1);
        FilterCondition* added = f.child(*server, 0);
        QTreeWidgetItem* item = f.bar->tree().itemOf(added);
        QVERIFY(item && item->parent()->isSelected());
        QVERIFY(item->parent()->isExpanded());
        // The new item is not only created but scrolled into the viewport.
        QVERIFY(f.bar->tree().viewport()->rect().contains(f.bar->tree().visualItemRect(item)));

        FilterCondition* binary = f.child(f.tree.root(), 0);
        f.select(binary);
        // The text has no outer braces; the check below only needs the paste to give the selected
        // node a first child shown under an opened parent.
        QGuiApplication::clipboard()->setText(QStringLiteral("3;0{6;2;1}"));
        f.bar->tree().setFocus();
        QTest::keyClick(&f.bar->tree(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.changes, 2);
        QTreeWidgetItem* pasted = f.bar->tree().itemOf(f.child(*binary, 0));
        QVERIFY(pasted && pasted->parent()->isExpanded());
    }

    // "No filter" has no dialog: the real dialogs are in place and none opens.
    void addNoFilterWithoutDialog()
    {
        // No fixture here, so the bar keeps its real configurator; the guard timer closes any
        // modal that shows, so a wrong dialog ends the call instead of hanging it.
        ScopedConfigHome config;
        FilterTree tree;
        tree.buildDefaultTree();
        CFilterBar bar;
        int changes = 0;
        bar.attach(tree.root(), [&] { ++changes; });
        bar.tree().setCurrentItem(bar.tree().itemOf(&tree.root()));
        bar.kindList().setCurrentIndex(0);
        QCOMPARE(bar.kindList().currentText(), QStringLiteral("No filter"));
        bool dialogSeen = false;
        QTimer guard;
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogSeen = true;
                modal->close();
            }
        });
        guard.start(10);
        // Called directly rather than clicked; kind 0 writes as {0;}, labelled "All objects", and
        // sorts ahead of the default {9;0;1}.
        bar.add();
        QCOMPARE(dialogSeen, false);
        QCOMPARE(tree.writeTreeText(), std::string("{0;}{9;0;1}"));
        QCOMPARE(changes, 1);
        QCOMPARE(tree.root().childAt(0)->labelText(), std::string("All objects"));
    }

    // The info tip joins the descriptions from the root down.
    void infoTipTwoLevelsDown()
    {
        // Each item's tip joins the labels on its path from the root; the root's tip is its own
        // label.
        BarFixture f("{9;0;1{3;1}}");
        f.expandAll();
        f.attach();
        const FilterCondition* grandchild = f.child(*f.child(f.tree.root(), 0), 0);
        QTreeWidgetItem* item = f.bar->tree().itemOf(grandchild);
        QVERIFY(item);
        QCOMPARE(item->toolTip(0), QStringLiteral("All objects and Links on this server and HTML pages"));
        QCOMPARE(f.bar->tree().itemOf(&f.tree.root())->toolTip(0), QStringLiteral("All objects"));
    }

    // The tree the bar is given shows opened; after that children become items when
    // their parent opens, and the marks follow the user.
    void childrenOnDemandAndExpandedMarks()
    {
        BarFixture f("{9;0;1{3;1}}");
        f.attach();
        QTreeWidgetItem* top = f.bar->tree().topLevelItem(0);
        // Opened on attach although no test set the expanded marks; compare the marks cleared
        // below.
        QVERIFY(top->isExpanded() && top->child(0)->isExpanded());
        QCOMPARE(top->child(0)->child(0)->text(0), QStringLiteral("HTML pages"));
        f.tree.root().setExpanded(false);
        f.child(f.tree.root(), 0)->setExpanded(false);
        f.bar->rebuild();
        top = f.bar->tree().topLevelItem(0);
        QCOMPARE(top->childCount(), 0);
        // A closed item with children still shows an expand arrow even though its child items do
        // not exist yet.
        QCOMPARE(top->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        top->setExpanded(true);
        QCOMPARE(top->childCount(), 1);
        // Opening the item in the widget writes the mark back into the node, and closing it clears
        // the mark again.
        QVERIFY(f.tree.root().expanded());
        QCOMPARE(top->child(0)->childCount(), 0);
        top->child(0)->setExpanded(true);
        // A leaf gets no arrow, so it never looks expandable.
        QCOMPARE(top->child(0)->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        top->setExpanded(false);
        QVERIFY(!f.tree.root().expanded());
        // Shown again, the tree opens as the marks say: the root closed, its child open.
        f.bar->rebuild();
        QVERIFY(!f.bar->tree().topLevelItem(0)->isExpanded());
        f.tree.root().setExpanded(true);
        f.bar->rebuild();
        QTreeWidgetItem* child = f.bar->tree().topLevelItem(0)->child(0);
        QVERIFY(child && child->isExpanded());
        QCOMPARE(child->childCount(), 1);
    }

    // The kind list starts where "Last filter type" says and remembers the choice.
    void lastFilterTypeRemembered()
    {
        ScopedConfigHome config;
        // An abbreviation, "keyw", still finds Keywords; unknown or empty stored text falls back
        // to the first entry.
        const struct {
            const char* stored;
            const char* shown;
        } cases[] = {{"Keywords", "Keywords"}, {"keyw", "Keywords"}, {"Nonsense", "No filter"}, {"", "No filter"}};
        for (const auto& c : cases) {
            QVERIFY(RegistryStore().writeText(CFilterBar::LastKindSection, CFilterBar::LastKindValue, c.stored));
            CFilterBar bar;
            QCOMPARE(bar.kindList().currentText(), QString::fromLatin1(c.shown));
        }
        {
            CFilterBar bar;
            // The bar is destroyed at the end of this block; the check after it reads what was
            // stored for the chosen entry.
            bar.kindList().setCurrentIndex(5);
        }
        QCOMPARE(RegistryStore().readText(CFilterBar::LastKindSection, CFilterBar::LastKindValue),
                 std::string("URLs or parts of URLS"));
        const QStringList expected = {QStringLiteral("No filter"),
                                      QStringLiteral("Object size"),
                                      QStringLiteral("Date last modified"),
                                      QStringLiteral("HTML / Binary file"),
                                      QStringLiteral("Mime Type"),
                                      QStringLiteral("URLs or parts of URLS"),
                                      QStringLiteral("Crawl Depth"),
                                      QStringLiteral("Download time"),
                                      QStringLiteral("File Extensions"),
                                      QStringLiteral("Servers from Root"),
                                      QStringLiteral("Days since last modified"),
                                      QStringLiteral("Keywords")};
        CFilterBar bar;
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(bar.kindList().itemText(i), expected[i]);
            // Each entry's data equals its position, so index 5 and kind code 5 name the same
            // entry.
            QCOMPARE(bar.kindList().itemData(i).toInt(), i);
        }
    }

    // Copying the root and pasting with the root selected adds copies of its children;
    // a text the selected node refuses adds nothing and changes nothing.
    void copyAndPasteTreeText()
    {
        BarFixture f("{9;0;1}{3;0}");
        f.attach();
        f.select(&f.tree.root());
        f.bar->tree().setFocus();
        QTest::keyClick(&f.bar->tree(), Qt::Key_C, Qt::ControlModifier);
        // Copying the root yields only its children's text, not a group for the root.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("{3;0}{9;0;1}"));
        QTest::keyClick(&f.bar->tree(), Qt::Key_V, Qt::ControlModifier);
        // Pasting that text under the root duplicates each child, yet the change count rises once
        // for the whole paste.
        QCOMPARE(f.tree.writeTreeText(), std::string("{3;0}{3;0}{9;0;1}{9;0;1}"));
        QCOMPARE(f.changes, 1);

        // A size node reads the text before the first brace (none) and refuses it.
        QGuiApplication::clipboard()->setText(QStringLiteral("{3;1}"));
        auto size = std::make_unique<SizeCondition>();
        // Added straight to the model, so the bar only shows it after rebuild.
        size->setLimit(51200);
        auto* sizeNode = static_cast<FilterCondition*>(f.tree.root().addChild(std::move(size)));
        f.tree.root().setExpanded(true);
        f.bar->rebuild();
        f.select(sizeNode);
        // Shift+Insert is the second paste shortcut.
        QTest::keyClick(&f.bar->tree(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(sizeNode->childCount(), std::size_t{0});
        QCOMPARE(f.changes, 1);
        // The label shows what the node holds now.
        QCOMPARE(f.bar->tree().itemOf(sizeNode)->text(0), QString::fromStdString(sizeNode->labelText()));
    }

    // Modify holds the node's lock while its dialog is open; Enter in the tree modifies.
    void modifyHoldsTheLock()
    {
        BarFixture f("{1;1,51200}");
        f.expandAll();
        f.attach();
        f.select(f.child(f.tree.root(), 0));
        f.bar->tree().setFocus();
        QTest::keyClick(&f.bar->tree(), Qt::Key_Return);
        QCOMPARE(f.configurator.kinds, std::vector<int>{1});
        // The probe failed, so the node's lock was held while the condition was being configured
        // for Modify.
        QVERIFY(!f.configurator.lockWasFree);
        QCOMPARE(f.changes, 1);
        // Enter elsewhere in the bar adds.
        f.bar->kindList().setCurrentIndex(kindEntry(f.bar->kindList(), 7));
        QTest::keyClick(&f.bar->kindList(), Qt::Key_Return);
        QCOMPARE(f.configurator.kinds, (std::vector<int>{1, 7}));
        // Adding configures a fresh condition that is not yet in the tree, so nothing holds its
        // lock.
        QVERIFY(f.configurator.lockWasFree);
        QCOMPARE(f.changes, 2);
    }

    // Delete takes the node with its subtree; the root stays.
    void deleteNodeButNotRoot()
    {
        BarFixture f("{9;0;1{3;1}}{6;2;1}");
        f.expandAll();
        f.attach();
        f.select(f.child(f.tree.root(), 1));
        QCOMPARE(f.bar->selectedNode()->labelText(), std::string("Links on this server"));
        f.bar->tree().setFocus();
        QTest::keyClick(&f.bar->tree(), Qt::Key_Delete);
        // The selected {9;0;1} goes with its {3;1} child.
        QCOMPARE(f.tree.writeTreeText(), std::string("{6;2;1}"));
        QCOMPARE(f.changes, 1);
        f.select(&f.tree.root());
        // With the root selected, remove does nothing and reports no change.
        f.bar->remove();
        QCOMPARE(f.tree.writeTreeText(), std::string("{6;2;1}"));
        QCOMPARE(f.changes, 1);
    }

    // While a download runs the bar edits nothing; at its end it is usable again.
    void disabledWhileDownloading()
    {
        BarFixture f("{9;0;1}");
        f.expandAll();
        f.attach();
        f.select(f.child(f.tree.root(), 0));
        f.bar->setDownloading(true);
        QVERIFY(!f.bar->tree().isEnabled());
        QVERIFY(!f.bar->addButton().isEnabled());
        // Each call is made directly, bypassing the disabled widgets, to show the slots check the
        // downloading state themselves.
        f.bar->add();
        f.bar->modify();
        f.bar->remove();
        QGuiApplication::clipboard()->setText(QStringLiteral("{3;1}"));
        f.bar->paste();
        f.bar->copy();
        // Copy left the clipboard untouched.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("{3;1}"));
        QCOMPARE(f.tree.writeTreeText(), std::string("{9;0;1}"));
        QVERIFY(f.configurator.kinds.empty());
        f.bar->setDownloading(false);
        QVERIFY(f.bar->tree().isEnabled());
        QVERIFY(f.bar->addButton().isEnabled());
        // Once editing is allowed again, the still-selected only child is removed, leaving an
        // empty tree text.
        f.bar->remove();
        QCOMPARE(f.tree.writeTreeText(), std::string());
    }

    // A right click selects the item under the pointer and opens "Filter".
    void contextMenuSelectsItem()
    {
        BarFixture f("{9;0;1}{3;1}");
        f.expandAll();
        f.attach();
        f.bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.bar.get()));
        const FilterCondition* second = f.child(f.tree.root(), 1);
        const QRect place = f.bar->tree().visualItemRect(f.bar->tree().itemOf(second));
        // The signal is emitted directly with the item's centre, as a right click there would
        // deliver it.
        emit f.bar->tree().customContextMenuRequested(place.center());
        QCOMPARE(f.bar->selectedNode(), second);
        QMenu& menu = f.bar->contextMenu();
        // Polls until the menu shows, since it is not yet visible when emit returns.
        QTRY_VERIFY(menu.isVisible());
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts.append(action->text());
            QVERIFY(action->isEnabled());
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("&Add"), QStringLiteral("&Modify"), QStringLiteral("&Delete")}));
        menu.close();
    }

    // In the window: the filter commands follow the bar, and a change lets the links the
    // filter had turned away be fetched by the next Go.
    void windowRechecksPendingLinks()
    {
        TestServer server;
        server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><a href=\"docs/a.html\">a</a></body></html>", "text/html");
        });
        server.server().Get("/docs/a.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>a</body></html>", "text/html");
        });
        server.start();
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        FilterTree& filter = window.document().filter();
        // A kind 5 filter with "docs", under which the crawl below turns away the page in that
        // folder.
        QVERIFY(filter.replaceFromTreeText("{5;1;docs}"));
        frame.filterBar().rebuild();
        frame.updateCommands();
        QVERIFY(frame.action(command::FilterAdd)->isEnabled());
        // Nothing is selected in the bar yet, so Delete is off while Add is on.
        QVERIFY(!frame.action(command::FilterDelete)->isEnabled());

        frame.urlBox().setEditText(QString::fromStdString(server.url("/")));
        frame.action(command::Go)->trigger();
        QVERIFY(window.waitForStatus(QStringLiteral("Download complete")));
        LinkRecord* docs = window.controller().tree().registry().find(server.url("/docs/a.html"));
        QVERIFY(docs);
        // The link was found during the crawl but marked excluded rather than fetched.
        QVERIFY(docs->hasFlags(LinkFlag::Excluded));

        // The root must be open for rebuild to create the child item selected next.
        filter.root().setExpanded(true);
        frame.filterBar().rebuild();
        frame.filterBar().tree().setCurrentItem(frame.filterBar().tree().topLevelItem(0)->child(0));
        frame.updateCommands();
        QVERIFY(frame.action(command::FilterModify)->isEnabled());
        QVERIFY(frame.action(command::FilterDelete)->isEnabled());
        frame.action(command::FilterDelete)->trigger();
        QCOMPARE(filter.writeTreeText(), std::string());
        // Removing the filter clears the exclusion at once and puts the link back into the pending
        // state, without a new crawl.
        QVERIFY(!docs->hasFlags(LinkFlag::Excluded));
        QCOMPARE(docs->state(), LinkState::Pending);

        // Go fetches what the filter now lets through.
        frame.action(command::Go)->trigger();
        QVERIFY(window.document().downloading());
        // Both waits poll, since the second Go downloads in the background.
        QTRY_COMPARE(docs->state(), LinkState::Complete);
        QTRY_VERIFY(!window.document().downloading());
    }
};

// Creates the application object the widgets and clipboard need, then runs every private slot as a
// test.
QTEST_MAIN(FilterBarTest)
#include "filter_bar_test.moc"
