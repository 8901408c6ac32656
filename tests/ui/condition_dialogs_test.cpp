/*
 * Qt Test cases for the filter condition dialogs, driven through object names as a person would:
 * fill a field, pick from a list, press OK or Cancel. Some build a dialog directly and read back
 * its values. Others call a condition's configure and script the modal dialog it opens through
 * onNextDialog. pressOk answers the message box that refuses an entry and returns its text, so
 * each case checks the exact refusal wording.
 */
#include "app/ui/condition_dialogs/calendar_date.h"
#include "app/ui/condition_dialogs/depth_filter_dialog.h"
#include "app/ui/condition_dialogs/dialog_configurator.h"
#include "app/ui/condition_dialogs/dropped_url.h"
#include "app/ui/condition_dialogs/keyword_filter_dialog.h"
#include "app/ui/condition_dialogs/number_field.h"
#include "app/ui/condition_dialogs/number_filter_dialog.h"
#include "app/ui/condition_dialogs/object_type_filter_dialog.h"
#include "app/ui/condition_dialogs/size_entry.h"
#include "app/ui/condition_dialogs/size_filter_dialog.h"
#include "app/ui/condition_dialogs/word_list_box.h"
#include "app/ui/condition_dialogs/word_list_filter_dialog.h"
#include "filters/date_conditions.h"
#include "filters/depth_conditions.h"
#include "filters/keyword_condition.h"
#include "filters/size_condition.h"
#include "filters/type_conditions.h"
#include "filters/url_conditions.h"
#include "output/known_file_types.h"
#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"
#include "views/file_type_check_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include <fstream>
#include <functional>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

template <typename Control>
Control* control(QWidget& dialog, const char* name)
{
    // findChild searches all descendants by object name; qFatal ends the whole test program, so a
    // renamed control stops every later test, not just one.
    auto* found = dialog.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Runs work on the modal dialog that opens next, as a person at the screen would.
void onNextDialog(std::function<void(QDialog&)> work)
{
    // A zero timer fires only once an event loop runs, which is the modal loop the dialog starts,
    // so work sees the dialog already open. QTRY_VERIFY waits until Qt reports it as the active
    // modal widget. Each test's work ends by pressing OK or Cancel, which lets configure return.
    QTimer::singleShot(0, [work = std::move(work)] {
        QTRY_VERIFY(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        work(*qobject_cast<QDialog*>(QApplication::activeModalWidget()));
    });
}

// Accepts the dialog as OK does, answering the message that refuses an entry; the text
// of that message, or empty when there was none.
QString pressOk(CConditionDialog& dialog)
{
    QString message;
    // Goes with this call, so that it never answers a later message.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&message] {
        // The timer fires inside the message box's own modal loop, so the active modal widget is
        // that box; when no box opens, no loop runs before the timer is destroyed.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    answer.start(0);
    // The click runs the dialog's check before it returns, so message is filled by then.
    dialog.okButton()->click();
    return message;
}

// Drags the data onto the list and drops it there, as from another window.
bool dropOn(WordListBox& list, QMimeData& data)
{
    const QPoint at(5, 5);
    // The entry must be accepted before the drop counts. Both events go to the viewport, where a
    // list widget handles dragging, at a point inside it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    // A drop the list accepts but adds nothing from still returns true.
    return enter.isAccepted() && drop.isAccepted();
}

} // namespace

// Each private slot is one test case, which Qt Test runs in declaration order.
class ConditionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The limit is shown in the unit that suits it, and OK without a change keeps it.
    void sizeDialogShowsAndKeepsLimit()
    {
        // The cases expect 1536, which is 1.5 × 1024, as "1.5 Kb". 500 and 1024 stay in bytes
        // while 1048576 shows as "1024 Kb", so a limit moves up a unit only above 1024 of the
        // smaller one. 0 shows in Kb, 1048577 / 1048576 keeps all its digits, and 4294967295, the
        // largest 32-bit limit, gives 4095.9999990463257 Mb.
        const struct {
            std::uint32_t limit;
            const char* number;
            const char* unit;
        } cases[] = {
            {1536, "1.5", "Kb"},
            {3145728, "3", "Mb"},
            {500, "500", "bytes"},
            {1024, "1024", "bytes"},
            {0, "0", "Kb"},
            {1048576, "1024", "Kb"},
            {1048577, "1.0000009536743164", "Mb"},
            {4294967295u, "4095.9999990463257", "Mb"},
        };
        for (const auto& c : cases) {
            CSizeFilterDialog dialog(true, c.limit, nullptr);
            QCOMPARE(control<NumberField>(dialog, "edit1041")->entry(), QString::fromLatin1(c.number));
            QCOMPARE(control<QComboBox>(dialog, "list1113")->currentText(), QString::fromLatin1(c.unit));
            // The dialog is built with smaller set to true, which shows as "smaller".
            QCOMPARE(control<QComboBox>(dialog, "list1050")->currentText(), QStringLiteral("smaller"));
            // OK on the unchanged text must not be refused and must give back exactly the limit,
            // with nothing lost to the decimal display.
            QCOMPARE(pressOk(dialog), QString());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.limit(), c.limit);
        }
    }

    // OK takes the number times the unit, cut to whole bytes; what does not fit in 32
    // bits, or is no number, is refused with the dialog left open.
    void sizeDialogTakesEntry()
    {
        // Unit indexes run 0 bytes, 1 Kb, 2 Mb, and accepted entries are multiplied and cut: 2.5
        // Kb is 2560, 0.3 bytes is 0, and 4095.999 Mb is 4294966247.424, which gives 4294966247.
        // The upper bound is 99999 for bytes and Kb and 4095.999 for Mb.
        const struct {
            const char* number;
            int unit;
            std::uint32_t bytes; // 0: refused
            const char* message;
        } cases[] = {
            {"2.5", 1, 2560, ""},
            {"0.3", 0, 0, ""},
            {"99999", 1, 102398976, ""},
            {"4095", 2, 4293918720u, ""},
            {"4095.999", 2, 4294966247u, ""},
            {"5000", 2, 0, "Please enter a number between 0 and 4095.999."},
            {"99999", 2, 0, "Please enter a number between 0 and 4095.999."},
            {"100000", 0, 0, "Please enter a number between 0 and 99999."},
            {"-1", 1, 0, "Please enter a number between 0 and 99999."},
            {"4gb", 1, 0, "Please enter a number."},
            {"", 1, 0, "Please enter a number."},
        };
        for (const auto& c : cases) {
            CSizeFilterDialog dialog(true, 1536, nullptr);
            // Index 0 turns smaller off, so an accepted entry reports smaller() false and a
            // refused one keeps the true the dialog was built with.
            control<QComboBox>(dialog, "list1050")->setCurrentIndex(0);
            control<NumberField>(dialog, "edit1041")->setEntry(QString::fromLatin1(c.number));
            control<QComboBox>(dialog, "list1113")->setCurrentIndex(c.unit);
            QCOMPARE(pressOk(dialog), QString::fromLatin1(c.message));
            // A case is refused exactly when it expects a message; its bytes field is then unused,
            // and the limit stays at the 1536 it was built with.
            const bool refused = *c.message != '\0';
            QCOMPARE(dialog.result(), refused ? int(QDialog::Rejected) : int(QDialog::Accepted));
            QCOMPARE(dialog.limit(), refused ? 1536u : c.bytes);
            QCOMPARE(dialog.smaller(), refused);
        }
        // 4096 Mb is 2^32 bytes, one more than 32 bits can hold, so SizeEntryBytes gives nothing.
        QVERIFY(!SizeEntryBytes(4096, SizeUnit::Mb));
    }

    // Through the condition's configure, with the dialog driven as it opens.
    void configureSizeCondition()
    {
        CDialogConfigurator dialogs(nullptr);
        SizeCondition condition;
        // 3145728 is 3 Mb. The dialog is set to 1.5 Kb with smaller off, so OK stores 1536 and
        // smaller() becomes false.
        condition.setLimit(3145728);
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Object Size Filter Configuration"));
            QCOMPARE(dialog.objectName(), QStringLiteral("dialog155"));
            control<NumberField>(dialog, "edit1041")->setEntry(QStringLiteral("1.5"));
            control<QComboBox>(dialog, "list1113")->setCurrentIndex(1);
            control<QComboBox>(dialog, "list1050")->setCurrentIndex(0);
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(condition.configure(dialogs));
        QCOMPARE(condition.limit(), 1536u);
        QVERIFY(!condition.smaller());

        // Cancel makes configure return false and leaves the limit from the previous run in place.
        onNextDialog([](QDialog& dialog) { static_cast<CConditionDialog&>(dialog).cancelButton()->click(); });
        QVERIFY(!condition.configure(dialogs));
        QCOMPARE(condition.limit(), 1536u);
    }

    // The spin runs over 0 to 100 from the whole number typed; typing goes further.
    void numberFieldSpin()
    {
        // One field serves every case; each setEntry replaces the text before the step.
        NumberField field;
        // The cases expect the typed text to be read as a whole number and kept within 0 to 100
        // before the step: 500 then +1 gives 100, "2.5" counts as 2 and gives 3, "x" counts as 0
        // and gives 1, and 0 then -1 stays 0.
        const struct {
            const char* typed;
            int steps;
            const char* shown;
        } cases[] = {{"7", 1, "8"},     {"7", -1, "6"},  {"0", -1, "0"}, {"100", 1, "100"},
                     {"500", 1, "100"}, {"2.5", 1, "3"}, {"x", 1, "1"}};
        for (const auto& c : cases) {
            field.setEntry(QString::fromLatin1(c.typed));
            field.stepBy(c.steps);
            QCOMPARE(field.entry(), QString::fromLatin1(c.shown));
        }
    }

    // The age and download time dialogs check their own limits on OK.
    void numberDialogsCheckRange()
    {
        // Both forms start at 7. A refused entry leaves value() at 7; an accepted one gives the
        // typed integer. The cases put the age limit at 365 and the download time limit at 200,
        // and "1.5" is refused as no integer even though it is in range.
        const struct {
            NumberDialogForm form;
            const char* edit;
            const char* typed;
            const char* message;
        } cases[] = {
            {AgeDialogForm(), "edit1071", "365", ""},
            {AgeDialogForm(), "edit1071", "366", "Please enter an integer between 0 and 365."},
            {AgeDialogForm(), "edit1071", "1.5", "Please enter an integer."},
            {DownloadTimeDialogForm(), "edit1072", "200", ""},
            {DownloadTimeDialogForm(), "edit1072", "201", "Please enter an integer between 0 and 200."},
        };
        for (const auto& c : cases) {
            CNumberFilterDialog dialog(c.form, 7, nullptr);
            // The constructor's value shows in the form's own edit: edit1071 for age, edit1072 for
            // download time.
            QCOMPARE(control<NumberField>(dialog, c.edit)->entry(), QStringLiteral("7"));
            control<NumberField>(dialog, c.edit)->setEntry(QString::fromLatin1(c.typed));
            QCOMPARE(pressOk(dialog), QString::fromLatin1(c.message));
            // *c.message is nonzero only for a refused case.
            QCOMPARE(dialog.value(), *c.message ? 7 : QString::fromLatin1(c.typed).toInt());
        }

        CDialogConfigurator dialogs(nullptr);
        RecentChangeCondition recent;
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Age Filter Configuration"));
            control<NumberField>(dialog, "edit1071")->setEntry(QStringLiteral("30"));
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(recent.configure(dialogs));
        QCOMPARE(recent.days(), 30);
        // date() counts in days, so the expected date is today minus 30; the tolerance of 0.01 day
        // covers the clock moving between configure and this line.
        const double expected = currentLocalDate().days - 30;
        QVERIFY(std::abs(recent.date().days - expected) < 0.01);
    }

    // The direction list shows "no more than" exactly when atMost is set.
    void depthDialogs()
    {
        // Built with limit 3 and atMost false, which shows "at least"; index 0 is "no more than",
        // so after OK atMost() is true.
        CDepthFilterDialog depth(CrawlDepthDialogForm(), 3, false, nullptr);
        QCOMPARE(depth.windowTitle(), QStringLiteral("Depth Filter Configuration"));
        QCOMPARE(control<QComboBox>(depth, "list1066")->currentText(), QStringLiteral("at least"));
        control<QComboBox>(depth, "list1066")->setCurrentIndex(0);
        control<NumberField>(depth, "edit1072")->setEntry(QStringLiteral("201"));
        // 201 is one over the depth range and is refused with the dialog left open; the 200 that
        // follows is taken.
        QCOMPARE(pressOk(depth), QStringLiteral("Please enter an integer between 0 and 200."));
        control<NumberField>(depth, "edit1072")->setEntry(QStringLiteral("200"));
        QCOMPARE(pressOk(depth), QString());
        QCOMPARE(depth.limit(), 200);
        QVERIFY(depth.atMost());

        CDialogConfigurator dialogs(nullptr);
        ServerDepthCondition server;
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Server Depth Filter Configuration"));
            QCOMPARE(control<QComboBox>(dialog, "list1066")->currentText(), QStringLiteral("no more than"));
            // Index 1 is "at least", so atMost() ends false with the limit at 2.
            control<QComboBox>(dialog, "list1066")->setCurrentIndex(1);
            control<NumberField>(dialog, "edit1072")->setEntry(QStringLiteral("2"));
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(server.configure(dialogs));
        QCOMPARE(server.limit(), 2);
        QVERIFY(!server.atMost());
    }

    // Extensions get their "." and lower case; an empty entry and a word already listed,
    // in any case, are refused and stay in the field; an added one empties it; OK needs a
    // word.
    void extensionListAdds()
    {
        CWordListFilterDialog dialog(CWordListFilterDialog::Kind::Extensions, {}, true, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("File Extension Filter Configuration"));
        auto* edit = control<QLineEdit>(dialog, "edit1081");
        auto* add = control<QPushButton>(dialog, "button1002");
        // Add is the default button, so Enter in the field adds a word rather than closing the
        // dialog.
        QVERIFY(add->isDefault());
        QVERIFY(!dialog.okButton()->isEnabled());
        // The steps run in order on one list. "gif" becomes ".gif" and empties the field. ".GIF"
        // matches it in lower case and is refused. "Jpg" becomes ".jpg". An empty entry, spaces
        // only and a lone "." are refused and stay. ".AVI" becomes ".avi" and sorts first.
        const struct {
            const char* typed;
            QStringList shown;
            const char* left; // in the field afterwards
        } steps[] = {
            {"gif", {".gif"}, ""},
            {".GIF", {".gif"}, ".GIF"},
            {"Jpg", {".gif", ".jpg"}, ""},
            {"", {".gif", ".jpg"}, ""},
            {"  ", {".gif", ".jpg"}, "  "},
            {".", {".gif", ".jpg"}, "."},
            {".AVI", {".avi", ".gif", ".jpg"}, ""},
        };
        for (const auto& step : steps) {
            edit->setText(QString::fromLatin1(step.typed));
            QTest::mouseClick(add, Qt::LeftButton);
            QCOMPARE(dialog.shownWords(), step.shown);
            QCOMPARE(edit->text(), QString::fromLatin1(step.left));
        }
        QVERIFY(dialog.okButton()->isEnabled());
        auto* list = control<WordListBox>(dialog, "list1035");
        // Rows are sorted, so row 1 of .avi, .gif, .jpg is ".gif"; selecting it copies it into the
        // field for button1024 to remove.
        list->setCurrentRow(1);
        QCOMPARE(edit->text(), QStringLiteral(".gif"));
        QTest::mouseClick(control<QPushButton>(dialog, "button1024"), Qt::LeftButton);
        QCOMPARE(dialog.shownWords(), (QStringList{".avi", ".jpg"}));
        // The dialog was built with exclude on; unticking check1034 turns it off.
        control<QCheckBox>(dialog, "check1034")->setChecked(false);
        QCOMPARE(pressOk(dialog), QString());
        QCOMPARE(dialog.words(), (QStringList{".avi", ".jpg"}));
        QVERIFY(!dialog.exclude());
    }

    // As a person types: the field has the focus when the dialog opens, Enter adds the
    // word and empties the field for the next one, and Enter on an empty field adds nothing.
    void extensionListTakesTypedWords()
    {
        CWordListFilterDialog dialog(CWordListFilterDialog::Kind::Extensions, {}, true, nullptr);
        dialog.show();
        // The focus check needs the dialog shown and active, so the test waits for activation
        // first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* edit = control<QLineEdit>(dialog, "edit1081");
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(dialog.shownWords(), QStringList());
        QVERIFY(dialog.isVisible());
        // Typing goes to whatever has focus, so after each Enter the field must have it back.
        // "PDF" repeats ".pdf" in another case and is refused, so it stays in the field.
        for (const char* typed : {"pdf", "gif", "PDF"}) {
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(dialog.shownWords(), (QStringList{".gif", ".pdf"}));
        QCOMPARE(edit->text(), QStringLiteral("PDF"));
        QVERIFY(dialog.isVisible());
    }

    // URL words are taken as typed; the list is sorted without regard to case; a drop
    // adds the URL it names, as it stands.
    void urlListAddsAndTakesDrops()
    {
        // The words come in unsorted and are shown sorted without regard to case, so "CGI" comes
        // before "search"; false leaves check1034 unticked.
        CWordListFilterDialog dialog(CWordListFilterDialog::Kind::Urls, {"search", "CGI"}, false, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("URL Filter Configuration"));
        QCOMPARE(dialog.shownWords(), (QStringList{"CGI", "search"}));
        QVERIFY(!control<QCheckBox>(dialog, "check1034")->isChecked());
        auto* edit = control<QLineEdit>(dialog, "edit1081");
        edit->setText(QStringLiteral("cgi"));
        // "cgi" matches "CGI" in another case and is refused; addTyped reports whether a word was
        // added.
        QVERIFY(!dialog.addTyped());
        edit->setText(QStringLiteral("Banner"));
        QVERIFY(dialog.addTyped());
        QCOMPARE(dialog.shownWords(), (QStringList{"Banner", "CGI", "search"}));

        auto* list = control<WordListBox>(dialog, "list1035");
        dialog.show();
        QMimeData text;
        text.setText(QStringLiteral("www.Example.com/Ads"));
        QVERIFY(dropOn(*list, text));
        QCOMPARE(dialog.shownWords(), (QStringList{"Banner", "CGI", "http://www.Example.com/Ads", "search"}));
        QMimeData mail;
        mail.setText(QStringLiteral("mailto:someone@example.com"));
        // A mailto link is accepted as a drop but adds nothing, so the count stays at 4.
        QVERIFY(dropOn(*list, mail));
        QCOMPARE(dialog.shownWords().size(), 4);
    }

    // A dropped extension list takes the URL without the "." rule; a shortcut file gives
    // its target.
    void droppedShortcutsAndTexts()
    {
        TempDir folder;
        const std::string shortcut = folder.str() + "/site.url";
        // A shortcut file: an [InternetShortcut] section whose URL line names the target.
        std::ofstream(shortcut) << "[InternetShortcut]\nURL=https://example.org/pics/\n";
        const struct {
            QString dropped;
            std::optional<QString> added;
        } cases[] = {
            {QString::fromStdString(shortcut), QStringLiteral("https://example.org/pics/")},
            {QStringLiteral("example.com"), QStringLiteral("http://example.com")},
            {QStringLiteral("  https://h/a b  "), QStringLiteral("https://h/a b")},
            {QStringLiteral("ftp://h/file"), std::nullopt},
            {QStringLiteral(""), std::nullopt},
        };
        for (const auto& c : cases)
            QCOMPARE(UrlFromDroppedText(c.dropped), c.added);

        CWordListFilterDialog dialog(CWordListFilterDialog::Kind::Extensions, {}, true, nullptr);
        dialog.show();
        QMimeData file;
        // Dropped as a file URL, the shortcut gives its target, taken whole without the "." and
        // lower-case rule of typed extensions.
        file.setUrls({QUrl::fromLocalFile(QString::fromStdString(shortcut))});
        QVERIFY(dropOn(*control<WordListBox>(dialog, "list1035"), file));
        QCOMPARE(dialog.shownWords(), QStringList{"https://example.org/pics/"});
    }

    void keywordAndObjectTypeDialogs()
    {
        CDialogConfigurator dialogs(nullptr);
        KeywordCondition keyword;
        keyword.setNegate(true);
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Keyword Filter Configuration"));
            QVERIFY(control<QCheckBox>(dialog, "check1057")->isChecked());
            control<QLineEdit>(dialog, "edit1060")->setText(QStringLiteral("two words"));
            // After OK, the unticked check1057 is expected to give caseSensitive() true, while
            // negate() keeps the true it had before the dialog opened.
            control<QCheckBox>(dialog, "check1057")->setChecked(false);
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(keyword.configure(dialogs));
        QCOMPARE(keyword.phrase(), std::string("two words"));
        QVERIFY(keyword.caseSensitive());
        QVERIFY(keyword.negate());

        ObjectTypeCondition type;
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Object Type Filter Configuration"));
            // radio1054 is ticked for a new condition; clicking radio1010 leaves html() false
            // after OK.
            QVERIFY(control<QRadioButton>(dialog, "radio1054")->isChecked());
            QTest::mouseClick(control<QRadioButton>(dialog, "radio1010"), Qt::LeftButton);
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(type.configure(dialogs));
        QVERIFY(!type.html());
    }

    // The MIME type dialog: the selection is ticked; an empty one is taken but refused.
    void mimeTypeDialog()
    {
        // The file types come from a RegistryStore under a fresh settings folder, so neither the
        // user's settings nor another test's change the list.
        ScopedConfigHome config;
        KnownFileTypes known{RegistryStore()};
        CDialogConfigurator dialogs(nullptr, known);
        MimeTypeCondition condition;
        condition.setTypes("text/html;image/gif");
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Mime Type Filter Configuration"));
            auto* list = control<FileTypeCheckList>(dialog, "list1112");
            QStringList ticked;
            // Each row's tick is read before image/jpeg is ticked, so ticked holds only what the
            // dialog first showed; sorting makes the comparison independent of row order.
            for (int row = 0; row < list->count(); ++row) {
                if (list->item(row)->checkState() == Qt::Checked)
                    ticked.append(list->item(row)->text());
                if (list->item(row)->text() == QStringLiteral("image/jpeg"))
                    list->item(row)->setCheckState(Qt::Checked);
            }
            ticked.sort();
            QCOMPARE(ticked, (QStringList{"image/gif", "text/html"}));
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(condition.configure(dialogs));
        // types() is a list split by ';' whose order is not checked, so it is split and sorted.
        QStringList types = QString::fromStdString(condition.types()).split(';');
        types.sort();
        QCOMPARE(types, (QStringList{"image/gif", "image/jpeg", "text/html"}));

        onNextDialog([](QDialog& dialog) {
            auto* list = control<FileTypeCheckList>(dialog, "list1112");
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setCheckState(Qt::Unchecked);
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        // With nothing ticked, configure returns false, yet the empty selection is still stored,
        // so types() becomes empty.
        QVERIFY(!condition.configure(dialogs));
        QCOMPARE(condition.types(), std::string());
    }

    // The date picker moves the day and keeps the time of day.
    void lastChangeDate()
    {
        // Day 0 is 1899-12-30 and the fraction is the time of day, so 45123.5 is noon on
        // 2023-07-16, and moving it one day gives 45124.5.
        DateValue noon{45123.5, true};
        QCOMPARE(CalendarDateOf(noon), QDate(2023, 7, 16));
        const DateValue moved = WithCalendarDate(noon, QDate(2023, 7, 17));
        QCOMPARE(moved.days, 45124.5);
        QVERIFY(moved.valid);
        // For a negative value the cases expect the whole days cut toward zero: -1.25 is day -1,
        // 1899-12-29, and moving it to 1899-12-28 gives -2.25, keeping the fraction -0.25.
        const DateValue early{-1.25, true};
        QCOMPARE(CalendarDateOf(early), QDate(1899, 12, 29));
        QCOMPARE(WithCalendarDate(early, QDate(1899, 12, 28)).days, -2.25);
        QCOMPARE(WithCalendarDate(noon, QDate(1899, 12, 30)).days, 0.5);

        CDialogConfigurator dialogs(nullptr);
        ModifiedDateCondition condition;
        condition.setDate(noon);
        onNextDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Last Change Filter Configuration"));
            auto* picker = control<QDateEdit>(dialog, "date1062");
            QCOMPARE(picker->date(), QDate(2023, 7, 16));
            picker->setDate(QDate(2024, 1, 2));
            static_cast<CConditionDialog&>(dialog).okButton()->click();
        });
        QVERIFY(condition.configure(dialogs));
        QCOMPARE(CalendarDateOf(condition.date()), QDate(2024, 1, 2));
        // A fraction of 0.5 after the picker changed the day shows that noon survived the move.
        QCOMPARE(condition.date().days - std::trunc(condition.date().days), 0.5);
    }
};

// QTEST_MAIN creates the QApplication the dialogs need and runs each private slot as a test; the
// moc file supplies the Q_OBJECT code for a class defined in this source file.
QTEST_MAIN(ConditionDialogsTest)
#include "condition_dialogs_test.moc"
