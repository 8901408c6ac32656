/*
 * Tests the file type check list against a registry-backed set of known types. Each case empties a
 * private test key, builds a KnownFileTypes on that store and a FileTypeCheckList on those types,
 * and shows the list. The case then fills the list from a semicolon-joined selection string and
 * inspects the items, their check states and the context menu. The helpers drive
 * prepareContextMenu with synthetic context menu events, so menu actions can be inspected and
 * triggered without the menu ever opening. The store must be emptied before the types are built,
 * and the list is reset before the types it was built on.
 */
#include "output/known_file_types.h"
#include "platform/registry_store.h"
#include "views/file_type_check_list.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace vorrabine {
namespace {

// A key of its own, emptied before each case, so that the user's list is never touched.
const std::string TestKey = "Software\\Tallmoor\\VorrabineFileTypeCheckListTest";

QStringList itemTexts(const FileTypeCheckList& list)
{
    QStringList out;
    for (int row = 0; row < list.count(); ++row)
        out.append(list.item(row)->text());
    return out;
}

// Keeps list order, so expected lists must follow the sorted order that fill produces, not the
// selection's order.
QStringList checkedTexts(const FileTypeCheckList& list)
{
    QStringList out;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->checkState() == Qt::Checked)
            out.append(list.item(row)->text());
    }
    return out;
}

QListWidgetItem* itemNamed(const FileTypeCheckList& list, const QString& text)
{
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Sends a mouse-reason event carrying both the viewport position and its global equivalent. It
// returns the point prepareContextMenu reports as the place where the menu would open.
QPoint rightClick(FileTypeCheckList& list, QPoint inViewport)
{
    const QContextMenuEvent event(QContextMenuEvent::Mouse, inViewport, list.viewport()->mapToGlobal(inViewport));
    return list.prepareContextMenu(event);
}

QPoint rightClickOn(FileTypeCheckList& list, const QString& text)
{
    QListWidgetItem* item = itemNamed(list, text);
    // If no item has this exact text, no event is sent and a null QPoint comes back.
    return item ? rightClick(list, list.visualItemRect(item).center()) : QPoint();
}

QString currentText(const FileTypeCheckList& list)
{
    return list.currentItem() ? list.currentItem()->text() : QString();
}

// These values index the menu's action list directly, so they must follow the order in which the
// menu adds its actions.
enum MenuItem { CheckAll, UncheckAll, CheckType, UncheckType };

QAction* menuItem(const FileTypeCheckList& list, MenuItem which)
{
    return list.contextMenu()->actions().at(which);
}

} // namespace

class FileTypeCheckListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The key must be removable, so each case starts with only the built-in types.
        QVERIFY(m_store.deleteKeyTree());
        m_types = std::make_unique<KnownFileTypes>(m_store);
        m_list = std::make_unique<FileTypeCheckList>(*m_types);
        m_list->resize(250, 300);
        m_list->show();
        // Waits for exposure so that visualItemRect and viewport mapping give real geometry for
        // the simulated right clicks.
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }

    void cleanup()
    {
        // The list is built on the types, so it goes first.
        m_list.reset();
        m_types.reset();
    }

    void firstRunOffersTheBuiltInTypesSorted()
    {
        m_list->fill(QString());
        QCOMPARE(itemTexts(*m_list),
                 (QStringList{"application/zip", "audio/midi", "audio/wav", "image/gif", "image/jpeg", "text/html",
                              "text/plain", "video/mpeg"}));
        QVERIFY(checkedTexts(*m_list).isEmpty());

        // A type learned from a server is offered too, in its sorted place; filling again
        // replaces the items.
        QVERIFY(m_types->add("Application/PDF"));
        m_list->fill(QString());
        QCOMPARE(m_list->count(), 9);
        // There are eight built-ins plus the learned type, giving 9 items, and "application/pdf"
        // sorts before "application/zip", so it lands in row 0.
        QCOMPARE(m_list->item(0)->text(), QStringLiteral("application/pdf")); // learned as the bare type in lower case
    }

    void fillChecksEveryTypeFoundInTheSelection_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("two entries") << "text/html;image/gif" << QStringList{"image/gif", "text/html"};
        // A type is checked whenever its text occurs anywhere in the selection string, so the
        // surrounding "x" characters do not prevent a match.
        QTest::newRow("substring, not whole entry") << "xtext/htmlx" << QStringList{"text/html"};
        QTest::newRow("case matters") << "TEXT/HTML;Image/Gif" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void fillChecksEveryTypeFoundInTheSelection()
    {
        QFETCH(QString, selection);
        QFETCH(QStringList, checked);
        m_list->fill(selection);
        QCOMPARE(checkedTexts(*m_list), checked);
    }

    void aShorterKnownTypeInsideASelectedOneIsCheckedToo()
    {
        QVERIFY(m_types->add("image/g"));
        m_list->fill(QStringLiteral("text/html;image/gif"));
        // "image/g" occurs inside "image/gif", so three items end up checked although the
        // selection names only two types.
        QCOMPARE(checkedTexts(*m_list), (QStringList{"image/g", "image/gif", "text/html"}));
    }

    void collectGivesBothListsInListOrderAndSavesTheTypes()
    {
        QVERIFY(m_types->add("Image/PNG"));
        m_list->fill(QStringLiteral("text/html;image/png;audio/wav"));
        // Removing the saved section first shows that collect writes the types back: 8 built-ins
        // plus image/png gives 9 values.
        QVERIFY(m_store.deleteSection(KnownFileTypes::SectionName));
        const FileTypeCheckList::Selection result = m_list->collect();
        // Both strings are joined with ';' in list order, so wav, png and html come out
        // alphabetically rather than as selected.
        QCOMPARE(result.checked, QStringLiteral("audio/wav;image/png;text/html"));
        QCOMPARE(result.unchecked,
                 QStringLiteral("application/zip;audio/midi;image/gif;image/jpeg;text/plain;video/mpeg"));
        QCOMPARE(m_store.listValues(KnownFileTypes::SectionName).size(), std::size_t{9});

        m_list->clear();
        const FileTypeCheckList::Selection none = m_list->collect();
        QVERIFY(none.checked.isEmpty());
        QVERIFY(none.unchecked.isEmpty());
    }

    void checkAllAndUncheckAll()
    {
        m_list->fill(QStringLiteral("text/html"));
        menuItem(*m_list, CheckAll)->trigger();
        QCOMPARE(checkedTexts(*m_list), itemTexts(*m_list));
        menuItem(*m_list, UncheckAll)->trigger();
        QVERIFY(checkedTexts(*m_list).isEmpty());
        QCOMPARE(m_list->contextMenu()->title(), QStringLiteral("TypeList"));
        QCOMPARE(menuItem(*m_list, CheckAll)->text(), QStringLiteral("Check &All"));
        QCOMPARE(menuItem(*m_list, UncheckAll)->text(), QStringLiteral("&Uncheck All"));
    }

    void rightClickOnAnItemOffersItsMajorType()
    {
        QVERIFY(m_types->add("IMAGE/PNG"));
        QVERIFY(m_types->add("image"));
        m_list->fill(QStringLiteral("text/html"));

        const QPoint center = m_list->visualItemRect(itemNamed(*m_list, "image/jpeg")).center();
        // For a mouse event, the returned point is the click position mapped to global
        // coordinates.
        QCOMPARE(rightClick(*m_list, center), m_list->viewport()->mapToGlobal(center));
        QCOMPARE(currentText(*m_list), QStringLiteral("image/jpeg"));
        // The clicked item becomes current and is the only selected item.
        QVERIFY(m_list->selectedItems() == QList<QListWidgetItem*>{m_list->currentItem()});
        QCOMPARE(menuItem(*m_list, CheckType)->text(), QStringLiteral("Check 'image'"));
        QCOMPARE(menuItem(*m_list, UncheckType)->text(), QStringLiteral("Uncheck 'image'"));
        QVERIFY(menuItem(*m_list, CheckType)->isEnabled());
        QVERIFY(menuItem(*m_list, UncheckType)->isEnabled());

        // Every image type, whatever its case; "image" without a "/" is no image type.
        menuItem(*m_list, CheckType)->trigger();
        // "IMAGE/PNG" was learned as image/png and is caught by the major type. "image" is left
        // unchecked, and text/html keeps its earlier check.
        QCOMPARE(checkedTexts(*m_list), (QStringList{"image/gif", "image/jpeg", "image/png", "text/html"}));
        menuItem(*m_list, UncheckType)->trigger();
        QCOMPARE(checkedTexts(*m_list), QStringList{"text/html"});

        // A right click beside the items keeps the selection.
        rightClick(*m_list, QPoint(5, m_list->viewport()->height() - 2));
        QCOMPARE(currentText(*m_list), QStringLiteral("image/jpeg"));
        QVERIFY(menuItem(*m_list, CheckType)->isEnabled());

        // Another item changes the texts.
        rightClickOn(*m_list, QStringLiteral("text/plain"));
        QCOMPARE(menuItem(*m_list, CheckType)->text(), QStringLiteral("Check 'text'"));
    }

    void typeItemsAreDisabledWithoutAMajorType()
    {
        QVERIFY(m_types->add("image"));
        QVERIFY(m_types->add("/orphan"));
        m_list->fill(QString());

        // Clicking image/gif first enables the type actions, so the disabled state that follows
        // must come from the clicked item rather than from earlier state.
        for (const QString& text : {QStringLiteral("image"), QStringLiteral("/orphan")}) {
            rightClickOn(*m_list, QStringLiteral("image/gif"));
            QVERIFY(menuItem(*m_list, CheckType)->isEnabled());
            rightClickOn(*m_list, text);
            QCOMPARE(currentText(*m_list), text);
            QVERIFY(!menuItem(*m_list, CheckType)->isEnabled());
            QVERIFY(!menuItem(*m_list, UncheckType)->isEnabled());
            // Without a major type, the actions fall back to generic texts.
            QCOMPARE(menuItem(*m_list, CheckType)->text(), QStringLiteral("Check &Type"));
            QCOMPARE(menuItem(*m_list, UncheckType)->text(), QStringLiteral("Uncheck &Type"));
        }
    }

    void rightClickOnAnEmptyListLeavesTheTypeItemsDisabled()
    {
        // Nothing was filled, so the click hits no item and there is no current item to take a
        // type from.
        rightClick(*m_list, QPoint(10, 10));
        QCOMPARE(m_list->count(), 0);
        QVERIFY(!menuItem(*m_list, CheckType)->isEnabled());
        QVERIFY(!menuItem(*m_list, UncheckType)->isEnabled());
    }

    void keyboardMenuOpensNearTheTopLeftCorner()
    {
        m_list->fill(QString());
        m_list->setCurrentRow(3);
        const QPoint inList(100, 100);
        const QContextMenuEvent event(QContextMenuEvent::Keyboard, inList, m_list->mapToGlobal(inList));
        // For a keyboard event, the event position is ignored and the menu is placed at the list's
        // (5, 5).
        QCOMPARE(m_list->prepareContextMenu(event), m_list->mapToGlobal(QPoint(5, 5)));
        QCOMPARE(m_list->currentRow(), 3);
        // Row 3 in sorted order is image/gif (after application/zip, audio/midi and audio/wav), so
        // the current item supplies the major type 'image'.
        QCOMPARE(menuItem(*m_list, CheckType)->text(), QStringLiteral("Check 'image'"));
    }

private:
    // Declared before the two pointers, so the store is constructed first and destroyed last.
    RegistryStore m_store{Hive::CurrentUser, TestKey};
    std::unique_ptr<KnownFileTypes> m_types;
    std::unique_ptr<FileTypeCheckList> m_list;
};

} // namespace vorrabine

QTEST_MAIN(vorrabine::FileTypeCheckListTest)
#include "file_type_check_list_test.moc"
