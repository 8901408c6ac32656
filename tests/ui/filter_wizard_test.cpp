/*
 * Drives the filter wizard sheet through its pages as a user would and checks both the pages and
 * what they produce. Each slot gets a fresh config home, registry-backed saved-filter store, known
 * file types and default filter tree from init, and cleanup tears them down in reverse order. The
 * data-driven Finish test feeds UserAnswers through answerAndFinish inside whenModal. It then
 * compares the tree text written, the labels the last page showed and the saved filter text. The
 * other slots build the sheet directly, step it with next and back, and inspect child controls
 * found by object name.
 */
#include "app/ui/filter_wizard_sheet.h"
#include "app/ui/saved_filter_commands.h"
#include "filters/filter_condition.h"
#include "filters/filter_tree.h"
#include "filters/saved_filters.h"
#include "output/known_file_types.h"
#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driving.h"
#include "tests/ui/window_fixture.h"
#include "views/file_type_check_list.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <functional>
#include <memory>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

// Looks up a child of the sheet by object name and type, and yields null when no child of that
// name has that type. Callers that dereference the result without checking rely on the page having
// built that control.
template <typename Control>
Control* control(QWizard& sheet, const char* name)
{
    return sheet.findChild<Control*>(QLatin1String(name));
}

void click(QWizard& sheet, const char* name)
{
    // QVERIFY2 fails the test with the control's name as the message, but it returns only from
    // this helper; the caller carries on with its remaining steps.
    QAbstractButton* button = control<QAbstractButton>(sheet, name);
    QVERIFY2(button, name);
    button->click();
}

void type(QWizard& sheet, const char* name, const QString& text)
{
    // Uses setText rather than key presses, so the page sees textChanged but no keystrokes or
    // focus changes.
    QLineEdit* edit = control<QLineEdit>(sheet, name);
    QVERIFY2(edit, name);
    edit->setText(text);
}

// The answers a user gives, page by page; what is left out keeps the page's default.
struct UserAnswers {
    // When set, answerAndFinish clicks subDirectories and expects the Servers page to be skipped.
    bool subDirectoriesOnly = false;
    bool anyServer = false;
    QStringList words;
    int lastDays = 0;            // 0: any date
    // Object name of a radio button on the depth page; null leaves the page's default choice.
    const char* depth = nullptr; // the radio to click on the depth page
    bool selectedTypes = false;
    // Index into the htmlSize combo box. In the data rows, index 0 gives 5120 bytes, 1 gives 51200
    // and 3 gives 512000 in the tree text.
    int htmlSize = -1; // list position; -1: no limit
    int binarySize = -1;
};

// The items of a tree widget from the top down, each indented by its depth; an item
// whose children are not all shown reads "(closed)".
QStringList shownTree(const QTreeWidget& tree)
{
    QStringList lines;
    // Walks the items depth-first in display order, including the children of collapsed items. The
    // const_cast only satisfies the iterator's constructor; nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        // Counts parents to get the indent, so a top-level item has none and a grandchild gets
        // four spaces.
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        // Only items given the ShowIndicator policy can read "(closed)". An item left with another
        // policy is never marked, even when it is collapsed.
        const bool closed = (*it)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator && !(*it)->isExpanded();
        lines.append(QString(2 * depth, QLatin1Char(' ')) + (*it)->text(0) + (closed ? " (closed)" : ""));
    }
    return lines;
}

// The letter after a single "&", or nothing.
QChar mnemonicOf(const QString& text)
{
    // Skips "&&" pairs, which stand for a literal ampersand, by searching again two past the
    // match. For "Save && &Close", the hit at index 5 is a pair, and the next at 8 is followed by
    // C, giving c. A lone "&" at the very end ends the loop with no letter.
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
         at = text.indexOf(QLatin1Char('&'), at + 2)) {
        if (text.at(at + 1) != QLatin1Char('&'))
            return text.at(at + 1).toLower();
    }
    return {};
}

// No two controls the user sees on the current page, the sheet's buttons included,
// answer to the same Alt and letter.
void checkMnemonics(const QWizard& sheet)
{
    QString letters;
    // Every descendant widget is looked at. Hidden ones, such as controls on other pages and
    // wizard buttons not shown on this page, are skipped.
    for (const QWidget* widget : sheet.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        QString text;
        // Only buttons and labels supply text; any other widget leaves text empty and so adds no
        // letter.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        const QChar letter = mnemonicOf(text);
        if (letter.isNull())
            continue;
        // mnemonicOf lower-cases the letter, so &N and &n clash. The failure message names the
        // page id and the text that repeated a letter.
        QVERIFY2(!letters.contains(letter), qPrintable(QStringLiteral("page %1: %2").arg(sheet.currentId()).arg(text)));
        letters += letter;
    }
}

// The labels of a node and its subtree in the same form.
void appendLabels(const FilterCondition& node, int depth, QStringList& lines)
{
    // Uses the same two-space indent per level as shownTree, so the two lists compare line by
    // line. The static_cast relies on every child being a FilterCondition.
    lines.append(QString(2 * depth, QLatin1Char(' ')) + QString::fromStdString(node.labelText()));
    for (const TreeNode* child : node.children())
        appendLabels(*static_cast<const FilterCondition*>(child), depth + 1, lines);
}

// Lists the whole tree in pre-order from the root at depth 0. This is the order
// QTreeWidgetItemIterator gives for the widget.
QStringList treeLabels(const FilterCondition& root)
{
    QStringList lines;
    appendLabels(root, 0, lines);
    return lines;
}

// Answers every page as a user would, checking the page order, and presses Finish. The
// last page's picture of the tree goes into shown.
void answerAndFinish(CFilterWizardSheet& sheet, const UserAnswers& answers, QStringList* shown = nullptr)
{
    // Each QCOMPARE checks that the wizard reached the expected page; a failure returns from this
    // helper before Finish is pressed.
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Name));
    // Next stays disabled until a name is typed; the Finish test later looks the filter up under
    // this same name.
    type(sheet, "name", QStringLiteral("Made by the wizard"));
    sheet.next();
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Directories));
    if (answers.subDirectoriesOnly)
        click(sheet, "subDirectories");
    sheet.next();
    // The Servers page is only visited when sub-directories only was not chosen.
    if (!answers.subDirectoriesOnly) {
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Servers));
        if (answers.anyServer)
            click(sheet, "anyServer");
        sheet.next();
    }
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SkipWords));
    for (const QString& word : answers.words) {
        type(sheet, "phrase", word);
        click(sheet, "add");
    }
    sheet.next();
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Modification));
    // Zero keeps the page's default choice. The days box is filled only after lastDays is clicked,
    // because it is disabled until then.
    if (answers.lastDays > 0) {
        click(sheet, "lastDays");
        type(sheet, "days", QString::number(answers.lastDays));
    }
    sheet.next();
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::FileTypes));
    if (answers.selectedTypes)
        click(sheet, "selectedTypes");
    sheet.next();
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Depth));
    if (answers.depth)
        click(sheet, answers.depth);
    sheet.next();
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SizeLimits));
    // Clicking the limit box first enables its combo box; the index then picks one of the listed
    // sizes.
    if (answers.htmlSize >= 0) {
        click(sheet, "htmlLimit");
        control<QComboBox>(sheet, "htmlSize")->setCurrentIndex(answers.htmlSize);
    }
    if (answers.binarySize >= 0) {
        click(sheet, "binaryLimit");
        control<QComboBox>(sheet, "binarySize")->setCurrentIndex(answers.binarySize);
    }
    sheet.next();
    QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Finished));
    QVERIFY(sheet.button(QWizard::FinishButton)->isVisible());
    // The tree is read before Finish, while the last page is still showing it.
    if (shown) {
        auto* tree = control<QTreeWidget>(sheet, "builtTree");
        QVERIFY(tree && tree->isVisible());
        *shown = shownTree(*tree);
    }
    // Pressing Finish accepts the sheet, which ends the modal run the test is driving.
    sheet.button(QWizard::FinishButton)->click();
}

} // namespace

// Registers UserAnswers with QVariant so a QTest data column can hold it.
Q_DECLARE_METATYPE(UserAnswers)

class FilterWizardTest : public QObject {
    Q_OBJECT

private slots:
    // Switches QStandardPaths to test locations so nothing written during the tests lands in the
    // user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every slot starts from fresh objects. Reassigning the prompt drops texts recorded by an
    // earlier slot.
    void init()
    {
        m_config = std::make_unique<ScopedConfigHome>();
        m_registry = std::make_unique<RegistryStore>();
        m_store = std::make_unique<RegistrySavedFilterStore>(*m_registry);
        m_types = std::make_unique<KnownFileTypes>(*m_registry);
        m_tree = std::make_unique<FilterTree>();
        m_tree->buildDefaultTree();
        m_prompt = AnsweringPrompt();
    }

    // Resets in the reverse of init's order. The store and the types hold a reference to the
    // registry, so they must go before it, and the config home goes last.
    void cleanup()
    {
        m_tree.reset();
        m_types.reset();
        m_store.reset();
        m_registry.reset();
        m_config.reset();
    }

    void finishBuildsTheTreeAndSavesIt_data()
    {
        QTest::addColumn<UserAnswers>("answers");
        QTest::addColumn<QString>("saveFileTypes");
        QTest::addColumn<QString>("treeText");
        // With no answers the tree text is {9;0;1{6;1;1}}, the same chain that
        // lastPageFollowsChangedAnswers expects the last page to preview.
        QTest::newRow("defaults") << UserAnswers{} << QString() << "{9;0;1{6;1;1}}";
        UserAnswers wholeSite;
        wholeSite.depth = "wholeSite";
        // Choosing wholeSite alone leaves only the outer node of the default chain.
        QTest::newRow("whole site") << wholeSite << QString() << "{9;0;1}";
        UserAnswers anywhere = wholeSite;
        anywhere.anyServer = true;
        // Any server, any directory and the whole site together give an empty tree text.
        QTest::newRow("any server, any directory, whole site") << anywhere << QString() << "";
        UserAnswers below;
        below.subDirectoriesOnly = true;
        below.words = {"search", "cgi"};
        below.lastDays = 30;
        below.depth = "rootPageOnly";
        QTest::newRow("sub-directories, words, 30 days, root page")
            << below << QString() << "{5;0;%root%{5;1;cgi,search{10;30{6;0;1}}}}";
        UserAnswers html;
        html.htmlSize = 1;
        // Index 1 of the HTML list becomes 51200, which is 50 × 1024.
        QTest::newRow("HTML limit 50K") << html << QString() << "{9;0;1{6;1;1{3;0}{3;1{1;1,51200}}}}";
        UserAnswers both;
        both.htmlSize = 0;
        both.binarySize = 3;
        // The HTML limit sits under the {3;1...} node and the binary limit under {3;0...}, as the
        // single-limit rows also show. HTML index 0 gives 5120 and binary index 3 gives 512000.
        QTest::newRow("HTML 5K and binary 500K")
            << both << QString() << "{9;0;1{6;1;1{3;0{1;1,512000}}{3;1{1;1,5120}}}}";
        UserAnswers binary;
        binary.binarySize = 2;
        // With only a binary limit, the {3;1} node is written with no child.
        QTest::newRow("binary limit 100K only") << binary << QString() << "{9;0;1{6;1;1{3;0{1;1,102400}}{3;1}}}";
        // The type page starts from the types to save; nothing checked still makes a node.
        UserAnswers types;
        types.selectedTypes = true;
        // saveFileTypes sets which types start checked. They are written sorted, image/gif before
        // text/html.
        QTest::newRow("types to save") << types << QStringLiteral("text/html;image/gif")
                                       << "{9;0;1{4;image/gif;text/html{6;1;1}}}";
        // The same answers with no types to save write the node with an empty type list.
        QTest::newRow("no type checked") << types << QString() << "{9;0;1{4;{6;1;1}}}";
    }

    // Finish replaces the tree with the chain the answers describe and stores it under
    // the page's name, replacing a filter of that name without asking.
    void finishBuildsTheTreeAndSavesIt()
    {
        QFETCH(UserAnswers, answers);
        QFETCH(QString, saveFileTypes);
        QFETCH(QString, treeText);
        // A filter under the same name is saved first, so each row also checks that Finish
        // overwrites it.
        QVERIFY(m_store->writeText(SavedFiltersSection, "Made by the wizard", "{6;2;1}"));
        // There is no parent window. The recording prompt catches any question the commands ask,
        // and none is expected.
        SavedFilterCommands commands(nullptr, *m_store, *m_tree);
        commands.setPrompt(&m_prompt);
        QStringList shown;
        // The handler answers the sheet that runWizard opens. answers is captured by value, and
        // shown by reference so the picture can be read after runWizard returns.
        whenModal<CFilterWizardSheet>(
            [answers, &shown](CFilterWizardSheet& sheet) { answerAndFinish(sheet, answers, &shown); });
        // runWizard reports true once Finish was pressed.
        QVERIFY(commands.runWizard(*m_types, saveFileTypes));
        QCOMPARE(QString::fromStdString(m_tree->writeTreeText()), treeText);
        // The last page showed, all opened, the very tree that Finish made.
        QCOMPARE(shown, treeLabels(m_tree->root()));
        QCOMPARE(QString::fromStdString(savedFilterText(*m_store, "Made by the wizard")), treeText);
        // No prompt text was recorded, so the overwrite happened without asking.
        QVERIFY(m_prompt.texts.empty());
    }

    // Cancel on any page leaves the tree and the saved filters as they were.
    void cancelChangesNothing()
    {
        SavedFilterCommands commands(nullptr, *m_store, *m_tree);
        whenModal<CFilterWizardSheet>([](CFilterWizardSheet& sheet) {
            type(sheet, "name", QStringLiteral("Abandoned"));
            sheet.next();
            click(sheet, "subDirectories");
            sheet.next();
            // Cancel comes on the SkipWords page, after a name and a directory choice were already
            // given.
            sheet.reject();
        });
        // runWizard reports false on Cancel.
        QVERIFY(!commands.runWizard(*m_types, QString()));
        // The tree still has the text buildDefaultTree gave it in init.
        QCOMPARE(m_tree->writeTreeText(), std::string("{9;0;1}"));
        // Nothing is saved, not even under the typed name.
        QVERIFY(savedFilterNames(*m_store).empty());
    }

    // Next only with a name; sub-directories only skip the servers page, and Back returns
    // past it too.
    void nameAndDirectoryPages()
    {
        // Built directly rather than through runWizard, so the test steps through the pages itself
        // with no modal loop.
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        QAbstractButton* next = sheet.button(QWizard::NextButton);
        // Next starts disabled with an empty name and follows every edit of it.
        QVERIFY(!next->isEnabled());
        type(sheet, "name", QStringLiteral("x"));
        QVERIFY(next->isEnabled());
        type(sheet, "name", QString());
        QVERIFY(!next->isEnabled());
        type(sheet, "name", QStringLiteral("Mine"));
        sheet.next();
        click(sheet, "subDirectories");
        sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SkipWords));
        // Back from SkipWords returns to Directories, skipping Servers just as Next did.
        sheet.back();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Directories));
        click(sheet, "anyDirectory");
        sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Servers));
        // The name typed on the first page survives the trip forward and back.
        QCOMPARE(sheet.answers().name, std::string("Mine"));
    }

    // A phrase joins the word list unless an item begins with it (ignoring case); Add and
    // Delete follow the phrase and the selection.
    void wordListPrefixRule()
    {
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        type(sheet, "name", QStringLiteral("Words"));
        sheet.next();
        // Three nexts pass Name, Directories and Servers with their defaults and land on
        // SkipWords.
        sheet.next();
        sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SkipWords));
        auto* add = control<QPushButton>(sheet, "add");
        auto* remove = control<QPushButton>(sheet, "delete");
        auto* words = control<QListWidget>(sheet, "words");
        // Both buttons start disabled, because the phrase is empty and nothing is selected.
        QVERIFY(!add->isEnabled());
        QVERIFY(!remove->isEnabled());
        // cgi is added, then cg and CG are refused because cgi begins with them ignoring case.
        // Search and ads are added. The list stays in case-insensitive order: ads, cgi, Search.
        for (const char* phrase : {"cgi", "cg", "CG", "Search", "ads"}) {
            type(sheet, "phrase", QString::fromLatin1(phrase));
            // Add is enabled for any non-empty phrase, even one the list will refuse.
            QVERIFY(add->isEnabled());
            add->click();
        }
        QCOMPARE(listTexts(*words), (QStringList{"ads", "cgi", "Search"}));
        words->item(0)->setSelected(true);
        QVERIFY(remove->isEnabled());
        remove->click();
        QCOMPARE(listTexts(*words), (QStringList{"cgi", "Search"}));
        // Removing the selected item leaves nothing selected, so Delete turns off again.
        QVERIFY(!remove->isEnabled());
        sheet.next();
        // Leaving the page copies the list into the answers in the order shown.
        QCOMPARE(sheet.answers().skipWords, (std::vector<std::string>{"cgi", "Search"}));
    }

    // Alt and a letter reaches one control on every page: Alt+N on the name page is Next.
    void mnemonicsAreUniqueOnEveryPage()
    {
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        // Waits until the sheet is active so that key clicks reach it.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        type(sheet, "name", QStringLiteral("Keys"));
        checkMnemonics(sheet);
        // Alt+N reaches Next only because no other visible control on the name page uses n.
        QTest::keyClick(&sheet, Qt::Key_N, Qt::AltModifier);
        // A button's mnemonic presses it visibly, which takes a moment.
        QTRY_COMPARE(sheet.currentId(), int(CFilterWizardSheet::Directories));
        // Every page is checked with its default answers until Finished is reached, and Finished
        // is checked after the loop.
        while (sheet.currentId() != CFilterWizardSheet::Finished) {
            checkMnemonics(sheet);
            sheet.next();
        }
        checkMnemonics(sheet);
    }

    // Enter in the phrase adds it and stays on the page, as it does with an empty phrase;
    // the page says what its phrases do.
    void enterInThePhraseOnlyAdds()
    {
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        type(sheet, "name", QStringLiteral("Enter"));
        sheet.next();
        sheet.next();
        sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SkipWords));
        auto* explanation = control<QLabel>(sheet, "explanation");
        QVERIFY(explanation && explanation->isVisible());
        // The explanation has to say that matching pages are not downloaded.
        QVERIFY(explanation->text().contains(QStringLiteral("not downloaded")));
        auto* phrase = control<QLineEdit>(sheet, "phrase");
        phrase->setFocus();
        QTest::keyClicks(phrase, QStringLiteral("cgi"));
        // Return in the phrase field adds the word and clears the field, instead of acting as the
        // wizard's default button.
        QTest::keyClick(phrase, Qt::Key_Return);
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SkipWords));
        QCOMPARE(listTexts(*control<QListWidget>(sheet, "words")), QStringList{QStringLiteral("cgi")});
        QVERIFY(phrase->text().isEmpty());
        QTest::keyClicks(phrase, QStringLiteral("ads"));
        // Both Enter keys are tried. The extra Return on the now empty phrase adds nothing and
        // still stays on the page.
        QTest::keyClick(phrase, Qt::Key_Enter);
        QTest::keyClick(phrase, Qt::Key_Return);
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SkipWords));
        QCOMPARE(listTexts(*control<QListWidget>(sheet, "words")), (QStringList{"ads", "cgi"}));
        sheet.next();
        QCOMPARE(sheet.answers().skipWords, (std::vector<std::string>{"ads", "cgi"}));
    }

    // Going back and changing an answer changes the tree the last page shows.
    void lastPageFollowsChangedAnswers()
    {
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        type(sheet, "name", QStringLiteral("Preview"));
        while (sheet.currentId() != CFilterWizardSheet::Finished)
            sheet.next();
        auto* tree = control<QTreeWidget>(sheet, "builtTree");
        FilterTree expected;
        // The expected preview is built from tree text, so its labels come from the same
        // FilterCondition code the wizard uses.
        QVERIFY(expected.replaceFromTreeText("{9;0;1{6;1;1}}"));
        QCOMPARE(shownTree(*tree), treeLabels(expected.root()));
        // Two backs from Finished land on Depth, which means SizeLimits lies between them.
        sheet.back();
        sheet.back();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Depth));
        click(sheet, "wholeSite");
        sheet.next();
        // The tree widget found earlier is reused, so the last page must refresh that same widget.
        sheet.next();
        QVERIFY(expected.replaceFromTreeText("{9;0;1}"));
        QCOMPARE(shownTree(*tree), treeLabels(expected.root()));
    }

    // The days must be a whole number from 1 to 365 to leave the page; the date and the
    // days are usable only with their own choice.
    void daysRangeKeepsTheUserOnThePage()
    {
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        type(sheet, "name", QStringLiteral("Days"));
        // Four nexts pass Name, Directories, Servers and SkipWords.
        for (int page = 0; page < 4; ++page)
            sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Modification));
        auto* date = control<QDateEdit>(sheet, "date");
        auto* days = control<QLineEdit>(sheet, "days");
        // The days box starts at 7 and, like the date, is disabled under the default choice.
        QCOMPARE(days->text(), QStringLiteral("7"));
        QVERIFY(!date->isEnabled());
        QVERIFY(!days->isEnabled());
        click(sheet, "sinceDate");
        QVERIFY(date->isEnabled());
        QVERIFY(!days->isEnabled());
        click(sheet, "lastDays");
        QVERIFY(!date->isEnabled());
        QVERIFY(days->isEnabled());
        // Zero, one past the maximum, trailing letters and empty text all fail. Each attempt
        // records one prompt, four in all.
        for (const char* wrong : {"0", "366", "12x", ""}) {
            days->setText(QString::fromLatin1(wrong));
            sheet.next();
            QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::Modification));
        }
        QCOMPARE(m_prompt.texts.size(), std::size_t{4});
        QCOMPARE(m_prompt.texts.front(), std::string("Please enter an integer between 1 and 365."));
        // 365, the upper bound, is accepted.
        days->setText(QStringLiteral("365"));
        sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::FileTypes));
        QCOMPARE(sheet.answers().days, 365);
        QCOMPARE(sheet.answers().modification, FilterWizardAnswers::Modification::LastDays);
    }

    // The picked day is kept with the time of day the wizard opened at.
    void pickedDateKeepsTheTimeOfDay()
    {
        CFilterWizardSheet sheet(*m_types, QString(), &m_prompt);
        sheet.show();
        // The fraction of since.days when the sheet opens is the time of day that the picked date
        // must keep.
        const double opened = sheet.answers().since.days;
        type(sheet, "name", QStringLiteral("Date"));
        for (int page = 0; page < 4; ++page)
            sheet.next();
        click(sheet, "sinceDate");
        control<QDateEdit>(sheet, "date")->setDate(QDate(2001, 2, 3));
        sheet.next();
        const DateValue since = sheet.answers().since;
        QVERIFY(since.valid);
        // 3 February 2001 is day 36925 after 30 December 1899.
        QCOMPARE(std::floor(since.days), 36925.0);
        // The fractions must match exactly, so picking a date replaces only the whole-day part.
        QCOMPARE(since.days - std::floor(since.days), opened - std::floor(opened));
    }

    // The type list shows the known types with the types to save checked, usable only
    // with "Download only object types selected below"; the size lists only with their
    // boxes checked.
    void typeAndSizePages()
    {
        // image/gif is passed as the type to save, so it should be the only checked row.
        CFilterWizardSheet sheet(*m_types, QStringLiteral("image/gif"), &m_prompt);
        sheet.show();
        type(sheet, "name", QStringLiteral("Types"));
        for (int page = 0; page < 5; ++page)
            sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::FileTypes));
        auto* list = control<FileTypeCheckList>(sheet, "types");
        // The list holds eight rows of known types.
        QCOMPARE(list->count(), 8);
        QStringList checked;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->checkState() == Qt::Checked)
                checked.append(list->item(row)->text());
        QCOMPARE(checked, QStringList{"image/gif"});
        QVERIFY(!list->isEnabled());
        click(sheet, "selectedTypes");
        QVERIFY(list->isEnabled());
        click(sheet, "allTypes");
        QVERIFY(!list->isEnabled());
        // The Depth page is passed with its default.
        sheet.next();
        sheet.next();
        QCOMPARE(sheet.currentId(), int(CFilterWizardSheet::SizeLimits));
        auto* htmlSize = control<QComboBox>(sheet, "htmlSize");
        auto* binarySize = control<QComboBox>(sheet, "binarySize");
        // Four sizes are listed, the last labelled 500K, which is index 3 in the data rows.
        QCOMPARE(htmlSize->count(), 4);
        QCOMPARE(htmlSize->itemText(3), QStringLiteral("500K"));
        QVERIFY(!htmlSize->isEnabled());
        QVERIFY(!binarySize->isEnabled());
        click(sheet, "binaryLimit");
        QVERIFY(!htmlSize->isEnabled());
        QVERIFY(binarySize->isEnabled());
        sheet.next();
        // Going back to allTypes keeps the check marks, so typeSelection still reads image/gif.
        QVERIFY(sheet.answers().allTypes);
        QCOMPARE(sheet.answers().typeSelection, std::string("image/gif"));
        QVERIFY(sheet.answers().binaryLimitOn);
        QVERIFY(!sheet.answers().htmlLimitOn);
    }

private:
    // Recreated for every slot by init. m_store and m_types hold a reference to m_registry, which
    // is why cleanup resets them first.
    std::unique_ptr<ScopedConfigHome> m_config;
    std::unique_ptr<RegistryStore> m_registry;
    std::unique_ptr<RegistrySavedFilterStore> m_store;
    std::unique_ptr<KnownFileTypes> m_types;
    std::unique_ptr<FilterTree> m_tree;
    // Collects the texts the sheet would show the user; tests count them and read the first one.
    AnsweringPrompt m_prompt;
};

QTEST_MAIN(FilterWizardTest)
#include "filter_wizard_test.moc"
