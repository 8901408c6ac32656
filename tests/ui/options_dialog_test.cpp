/*
 * Checks the Options dialog page by page without opening real file dialogs or message boxes.
 * Harness builds each COptionsDlg from its own Settings through ReadOptionsValues, plugging in
 * ScriptedChoosers, whose queues the test fills to answer Browse and password buttons, and
 * RecordingPrompt, which logs every message and answers OK. confirm() presses OK and, only when
 * the dialog actually closed, hands its values to ApplyOptions while counting saves and log
 * reopens. Controls are found by page caption and number through control(), and typeInto replaces
 * a field's text with real key presses so the dialog's live checks run. Two slots instead drive
 * the desktop file dialogs and the main window's Options command.
 */
#include "app/application_startup.h"
#include "app/settings_store.h"
#include "app/ui/command_ids.h"
#include "app/ui/options/bounded_number_box.h"
#include "app/ui/options/options_choosers.h"
#include "app/ui/options/options_page.h"
#include "app/ui/options/run_options_dialog.h"
#include "app/ui/options/user_agent_presets.h"
#include "app/ui/options/user_agent_presets_dlg.h"
#include "crawl/crawl_controller.h"
#include "output/known_file_types.h"
#include "output/log_file.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driving.h"
#include "tests/ui/window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <map>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

// Answers the dialogs the pages open from queues filled by the test; an empty queue
// answers Cancel.
class ScriptedChoosers : public OptionsChoosers {
public:
    // Records the title even when the queue is empty and it answers Cancel, so titles counts every
    // Browse click.
    std::optional<QString> chooseFolder(QWidget*, const QString& title, const QString&) override
    {
        titles.push_back(title);
        return next(folders);
    }
    std::optional<QString> chooseSoundFile(QWidget*, const QString&) override { return next(soundFiles); }
    std::optional<QString> chooseCookieFile(QWidget*, const QString&) override { return next(cookieFiles); }
    // Records the start path on every call, which shows what the field held when Browse was
    // clicked.
    std::optional<QString> chooseCertificateFile(QWidget*, const QString& start) override
    {
        certificateStarts.push_back(start);
        return next(certificateFiles);
    }
    // Both password buttons draw from one queue. An empty queue, as for a cancelled prompt, gives
    // nullopt.
    std::optional<std::string> enterPassword(QWidget*) override
    {
        std::optional<QString> typed = next(passwords);
        return typed ? std::optional<std::string>(typed->toStdString()) : std::nullopt;
    }
    std::optional<QString> chooseUserAgent(QWidget*) override { return next(agents); }

    std::deque<QString> folders, soundFiles, cookieFiles, certificateFiles, passwords, agents;
    QStringList titles;
    QStringList certificateStarts;

private:
    // Answers are taken from the front, in the order the test pushed them; an empty deque means
    // Cancel.
    static std::optional<QString> next(std::deque<QString>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        QString front = queue.front();
        queue.pop_front();
        return front;
    }
};

class RecordingPrompt : public MessagePrompt {
public:
    // Keeps the text of each message and always answers OK, so a refused value leaves a record the
    // test can compare.
    Button showMessage(std::string_view text, Icon, Buttons) override
    {
        texts.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return Button::Ok;
    }
    QStringList texts;
};

// One dialog over settings of the test's own, in a configuration folder of its own.
class Harness {
public:
    // m_config is declared first, so it is constructed before m_types and m_store, and they see
    // the test's own configuration folder.
    Harness() : m_types(RegistryStore()) {}

    std::unique_ptr<COptionsDlg> open(bool getRightInstalled = false)
    {
        // The GetRight check is a lambda returning the flag, so each open decides whether that
        // page exists.
        OptionsDialogSetup setup{prompt, choosers, m_types, m_store, [getRightInstalled] { return getRightInstalled; }};
        // Each dialog starts from the current Settings, so a second open shows whatever an earlier
        // confirm applied.
        return std::make_unique<COptionsDlg>(ReadOptionsValues(settings, std::nullopt), std::move(setup));
    }
    // OK, then what OK applies; false when the dialog refused to close.
    bool confirm(COptionsDlg& dialog)
    {
        // accept() runs the pages' checks. When a value is refused the dialog stays open and
        // result() is not Accepted, so nothing is applied and saves stays zero.
        dialog.accept();
        if (dialog.result() != QDialog::Accepted)
            return false;
        // The two callbacks count how often a settings save and a log reopen are requested.
        OptionsTarget target{settings, nullptr, [this] { ++saves; }, [this] { ++logReopens; }};
        ApplyOptions(dialog.values(), target);
        return true;
    }
    // Reads the stored last page; 99 comes back when nothing was stored.
    std::uint32_t lastTab() const { return m_store.readNumber(settings_value::Section, COptionsDlg::LastTabValue, 99); }

    Settings settings;
    ScriptedChoosers choosers;
    RecordingPrompt prompt;
    int saves = 0;
    int logReopens = 0;

private:
    ScopedConfigHome m_config;
    KnownFileTypes m_types;
    RegistryStore m_store;
};

// Finds a control by number on the page with this caption. Gives nullptr when the page is missing,
// the number is not on it, or the widget is not of the requested type.
template <typename Widget = QWidget>
Widget* control(COptionsDlg& dialog, const QString& page, int number)
{
    COptionsPage* options = dialog.page(page);
    return options ? qobject_cast<Widget*>(options->control(number)) : nullptr;
}

// Select-all and Delete clear the old text before typing, so an empty text just empties the field.
// Keys go through the widget, so its change handlers run as they would for a user.
void typeInto(QWidget* field, const QString& text)
{
    // On a missing control the failure is recorded and this helper returns before sending any key.
    QVERIFY(field);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    if (auto* box = qobject_cast<BoundedNumberBox*>(field))
        box->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Page captions; the tabs appear in this order, General through Security at indexes 0 to 3.
const QString General = QStringLiteral("General");
const QString Save = QStringLiteral("Save");
const QString Threads = QStringLiteral("Threads");
const QString Security = QStringLiteral("Security");

// Control numbers on the Threads page that several slots use.
constexpr int ThreadsBox = 1078;
constexpr int DelayBox = 1020;
constexpr int TimeBox = 1075;
constexpr int UnitList = 1074;

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A whole number of minutes opens in minutes; anything else in seconds.
    void timeLimitOpensInItsUnit_data()
    {
        // Each row gives the stored seconds, the text the time box should show, and the unit
        // list's choice.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("unit");
        // 1800 is 30 whole minutes, so it opens as 30 Mins. 1830 is 30.5 minutes and opens as 1830
        // Secs. 60 opens as 1 Mins, and 59 stays in seconds.
        QTest::newRow("half an hour") << 1800 << "30"
                                      << "Mins";
        QTest::newRow("not whole minutes") << 1830 << "1830"
                                           << "Secs";
        QTest::newRow("one minute") << 60 << "1"
                                    << "Mins";
        QTest::newRow("under a minute") << 59 << "59"
                                        << "Secs";
    }
    void timeLimitOpensInItsUnit()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        QFETCH(QString, unit);
        Harness harness;
        // maxTotalTime is 16 bits wide; every row value fits.
        harness.settings.maxTotalTime = static_cast<std::uint16_t>(seconds);
        auto dialog = harness.open();
        QCOMPARE(control<BoundedNumberBox>(*dialog, Threads, TimeBox)->text(), shown);
        QCOMPARE(control<QComboBox>(*dialog, Threads, UnitList)->currentText(), unit);
        // OK gives the same number of seconds back.
        QVERIFY(harness.confirm(*dialog));
        // OK converts back to seconds: 30 minutes gives 1800 again, and 1830 seconds stays 1830.
        QCOMPARE(int(harness.settings.maxTotalTime), seconds);
    }

    // The limits follow the unit; a refused number keeps the dialog open on its page with
    // the range message.
    void timeLimitRange_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("storedSeconds"); // 0: refused
        QTest::addColumn<QString>("message");
        // Minutes allow 1 to 120 and seconds 1 to 7200, the same two hours either way. Zero and an
        // empty field get the same message as an out-of-range number.
        QTest::newRow("120 minutes") << "Mins"
                                     << "120" << 7200 << "";
        QTest::newRow("121 minutes") << "Mins"
                                     << "121" << 0 << "Please enter an integer between 1 and 120.";
        QTest::newRow("7200 seconds") << "Secs"
                                      << "7200" << 7200 << "";
        QTest::newRow("7201 seconds") << "Secs"
                                      << "7201" << 0 << "Please enter an integer between 1 and 7200.";
        QTest::newRow("zero") << "Mins"
                              << "0" << 0 << "Please enter an integer between 1 and 120.";
        QTest::newRow("empty") << "Secs"
                               << "" << 0 << "Please enter an integer between 1 and 7200.";
    }
    void timeLimitRange()
    {
        QFETCH(QString, unit);
        QFETCH(QString, typed);
        QFETCH(int, storedSeconds);
        QFETCH(QString, message);
        Harness harness;
        // 1830 is not a whole number of minutes, so the dialog opens in Secs; after a refusal the
        // stored value must still be 1830.
        harness.settings.maxTotalTime = 1830;
        auto dialog = harness.open();
        // Starts on the first page, so a refusal's jump to the Threads page can be seen.
        dialog->tabs().setCurrentIndex(0);
        auto* units = control<QComboBox>(*dialog, Threads, UnitList);
        control<QCheckBox>(*dialog, Threads, 1073)->click();
        // The unit is chosen before typing, so the number is checked against that unit's limit.
        units->setCurrentIndex(units->findText(unit));
        typeInto(control(*dialog, Threads, TimeBox), typed);
        // Any digits can be typed; the range is checked only on OK or on a page change.
        QCOMPARE(control<BoundedNumberBox>(*dialog, Threads, TimeBox)->text(), typed);

        const bool accepted = harness.confirm(*dialog);
        QCOMPARE(accepted, storedSeconds != 0);
        if (accepted) {
            QCOMPARE(int(harness.settings.maxTotalTime), storedSeconds);
            QVERIFY(harness.prompt.texts.isEmpty());
        } else {
            // A refused OK applies nothing: 1830 stays stored, exactly one range message is shown,
            // and the dialog turns to the Threads page.
            QCOMPARE(int(harness.settings.maxTotalTime), 1830);
            QCOMPARE(harness.prompt.texts, QStringList{message});
            QCOMPARE(dialog->tabs().tabText(dialog->tabs().currentIndex()), Threads);
            QCOMPARE(harness.saves, 0);
        }
    }

    // A page with a number out of its limits is not left.
    void badNumberKeepsThePage()
    {
        Harness harness;
        auto dialog = harness.open();
        // Index 2 is the Threads page and index 3 the Security page.
        dialog->tabs().setCurrentIndex(2);
        // 31 is one over the limit of 30, so leaving the page is refused with the message and the
        // tab stays at 2.
        typeInto(control(*dialog, Threads, ThreadsBox), QStringLiteral("31"));
        dialog->tabs().setCurrentIndex(3);
        QCOMPARE(dialog->tabs().currentIndex(), 2);
        QCOMPARE(harness.prompt.texts, QStringList{QStringLiteral("Please enter an integer between 1 and 30.")});
        // 30 is the top of the range, so the page can be left and OK stores it.
        typeInto(control(*dialog, Threads, ThreadsBox), QStringLiteral("30"));
        dialog->tabs().setCurrentIndex(3);
        QCOMPARE(dialog->tabs().currentIndex(), 3);
        QVERIFY(harness.confirm(*dialog));
        QCOMPARE(int(harness.settings.maxThreads), 30);
    }

    // The delay applies to a single thread only; its field follows the thread count as it
    // is typed.
    void delayEnabledOnlyWithOneThread()
    {
        Harness harness;
        // Two threads at open means the delay field starts disabled.
        harness.settings.maxThreads = 2;
        auto dialog = harness.open();
        QWidget* delay = control(*dialog, Threads, DelayBox);
        QVERIFY(!delay->isEnabled());
        typeInto(control(*dialog, Threads, ThreadsBox), QStringLiteral("1"));
        QVERIFY(delay->isEnabled());
        // keyClicks types 1 and then 0, so the field is briefly enabled after the first key and
        // disabled again once 10 is complete.
        typeInto(control(*dialog, Threads, ThreadsBox), QStringLiteral("10"));
        QVERIFY(!delay->isEnabled());
    }

    // Each check box switches the controls that depend on it at once (and only those).
    void enabledRules_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("dependant");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // Each row names a check box, the state the click leads to, a control that depends on it,
        // and that control's enabled state before and after. The date and extension rows expect no
        // change, which covers the "only those" part.
        QTest::newRow("shut down on") << Threads << 1091 << true << 1134 << false << true;
        QTest::newRow("shut down off") << Threads << 1091 << false << 1134 << true << false;
        QTest::newRow("sound off") << Threads << 1089 << false << 1123 << true << false;
        QTest::newRow("sound on, chooser") << Threads << 1089 << true << 1088 << false << true;
        QTest::newRow("time limit on") << Threads << 1073 << true << TimeBox << false << true;
        QTest::newRow("time limit off, unit") << Threads << 1073 << false << UnitList << true << false;
        QTest::newRow("no saving, folder") << Save << 1100 << false << 1102 << true << false;
        QTest::newRow("no saving, types") << Save << 1100 << false << 1112 << true << false;
        QTest::newRow("no saving, adjust") << Save << 1100 << false << 1044 << true << false;
        QTest::newRow("no saving, date") << Save << 1100 << false << 1120 << true << true;
        QTest::newRow("no saving, extension") << Save << 1100 << false << 1046 << true << true;
        QTest::newRow("strip tags") << Save << 1108 << true << 1044 << true << false;
        QTest::newRow("no adjusting") << Save << 1044 << false << 1045 << true << false;
        QTest::newRow("all types") << Save << 1101 << true << 1112 << true << false;
    }
    void enabledRules()
    {
        QFETCH(QString, page);
        QFETCH(int, box);
        QFETCH(bool, ticked);
        QFETCH(int, dependant);
        QFETCH(bool, before);
        QFETCH(bool, after);
        Harness harness;
        // Both flags are cleared so the all-types and strip-tags rows start their dependants from
        // a known state.
        harness.settings.setFlag(Settings::saveAllTypes, false);
        harness.settings.setFlag(Settings::stripHtmlTags, false);
        auto dialog = harness.open();
        auto* check = control<QCheckBox>(*dialog, page, box);
        QVERIFY(check);
        // From the other state, so that the click is a change.
        check->setChecked(!ticked);
        // before is read after setChecked has forced the opposite state, so the rules must follow
        // setChecked as well as a click.
        QCOMPARE(control(*dialog, page, dependant)->isEnabled(), before);
        check->click();
        QCOMPARE(check->isChecked(), ticked);
        QCOMPARE(control(*dialog, page, dependant)->isEnabled(), after);
    }

    // The modem and browser-cache options do nothing on this platform: they are not
    // shown, and OK keeps their bits as stored, on or off, for the profiles that carry them.
    void optionsWithoutUseHiddenButKept_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("stored on") << true;
        QTest::newRow("stored off") << false;
    }
    void optionsWithoutUseHiddenButKept()
    {
        QFETCH(bool, on);
        Harness harness;
        // These three bits have no control in the dialog; each run stores all of them on, or all
        // of them off.
        const std::uint32_t bits[] = {Settings::autoDial, Settings::hangUpWhenDone, Settings::saveToIeCache};
        for (std::uint32_t bit : bits)
            harness.settings.setFlag(bit, on);
        auto dialog = harness.open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The controls those options would use are absent from their pages, so control() gives
        // nullptr.
        QCOMPARE(control(*dialog, General, 1008), nullptr);
        QCOMPARE(control(*dialog, Threads, 1029), nullptr);
        QCOMPARE(control(*dialog, Save, 1116), nullptr);
        // No button text may mention a modem or Explorer, which would catch such a control under
        // another number.
        for (const QAbstractButton* box : dialog->findChildren<QAbstractButton*>()) {
            QVERIFY2(!box->text().contains(QStringLiteral("Modem"), Qt::CaseInsensitive), qPrintable(box->text()));
            QVERIFY2(!box->text().contains(QStringLiteral("Explorer")), qPrintable(box->text()));
        }
        // OK must write the bits back exactly as they were read, whether on or off.
        QVERIFY(harness.confirm(*dialog));
        for (std::uint32_t bit : bits)
            QCOMPARE(harness.settings.testFlag(bit), on);
    }

    // The proxy and the certificate file open with their settings, the file comes from
    // Browse (Cancel keeps the text), and OK stores both without surrounding blanks.
    void proxyAndCertificateFile()
    {
        Harness harness;
        harness.settings.proxyServer = "proxy.example:3128";
        harness.settings.caCertificateFile = "/etc/ssl/old.pem";
        auto dialog = harness.open();
        auto* proxy = control<QLineEdit>(*dialog, Security, 1203);
        auto* certificate = control<QLineEdit>(*dialog, Security, 1204);
        QVERIFY(proxy && certificate);
        QCOMPARE(proxy->text(), QStringLiteral("proxy.example:3128"));
        QCOMPARE(certificate->text(), QStringLiteral("/etc/ssl/old.pem"));
        // Browse with an empty queue acts as Cancel: the field keeps its text.
        control<QAbstractButton>(*dialog, Security, 1205)->click();
        QCOMPARE(certificate->text(), QStringLiteral("/etc/ssl/old.pem"));
        harness.choosers.certificateFiles = {QStringLiteral("/home/u/company-ca.pem")};
        control<QAbstractButton>(*dialog, Security, 1205)->click();
        QCOMPARE(certificate->text(), QStringLiteral("/home/u/company-ca.pem"));
        // Both Browse clicks started from the stored path: the first was cancelled, and the second
        // started before its answer replaced the text.
        QCOMPARE(harness.choosers.certificateStarts,
                 (QStringList{QStringLiteral("/etc/ssl/old.pem"), QStringLiteral("/etc/ssl/old.pem")}));
        // The blanks around the address are deliberate; OK must store the proxy trimmed.
        typeInto(proxy, QStringLiteral(" 10.0.0.1:8080 "));
        QVERIFY(harness.confirm(*dialog));
        QCOMPARE(harness.settings.proxyServer, std::string("10.0.0.1:8080"));
        QCOMPARE(harness.settings.caCertificateFile, std::string("/home/u/company-ca.pem"));

        auto again = harness.open();
        // Emptying both fields and pressing OK stores empty text rather than keeping the old
        // values.
        typeInto(control(*again, Security, 1203), QString());
        typeInto(control(*again, Security, 1204), QString());
        QVERIFY(harness.confirm(*again));
        QVERIFY(harness.settings.proxyServer.empty());
        QVERIFY(harness.settings.caCertificateFile.empty());
    }

    // A credential changes only with a password typed in the dialog; an emptied user name
    // discards the password typed for it but not the stored credential.
    void credentials_data()
    {
        // Steps run in order. user= and proxy= type a name; password= queues a password and clicks
        // the site button. cancel clicks the site button with nothing queued; proxyPassword=
        // queues a password and clicks the proxy button.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("proxyCredential");
        const QString site = QStringLiteral("stored-site");
        const QString proxy = QStringLiteral("stored-proxy");
        QTest::newRow("untouched") << QStringList{} << "alice" << site << proxy;
        QTest::newRow("user name cleared") << QStringList{"user="} << "" << site << proxy;
        QTest::newRow("user name changed") << QStringList{"user=bob"} << "bob" << site << proxy;
        // A taken password stores the Base64 of name, colon and password, e.g. alice:s3cret;
        // untouched rows keep the stored texts.
        QTest::newRow("new password") << QStringList{"password=s3cret"} << "alice"
                                      << QString::fromLatin1(QByteArray("alice:s3cret").toBase64()) << proxy;
        QTest::newRow("new name and password") << QStringList{"user=bob", "password=pw"} << "bob"
                                               << QString::fromLatin1(QByteArray("bob:pw").toBase64()) << proxy;
        // Emptying the name after a password was typed discards that password, so the stored
        // credential survives. An empty password likewise changes nothing.
        QTest::newRow("password, then name cleared") << QStringList{"password=s3cret", "user="} << "" << site << proxy;
        QTest::newRow("empty password") << QStringList{"password="} << "alice" << site << proxy;
        QTest::newRow("password cancelled") << QStringList{"cancel"} << "alice" << site << proxy;
        // The password x:y is encoded as given after the name, giving carol:x:y.
        QTest::newRow("proxy password") << QStringList{"proxy=carol", "proxyPassword=x:y"} << "alice" << site
                                        << QString::fromLatin1(QByteArray("carol:x:y").toBase64());
    }
    void credentials()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, userName);
        QFETCH(QString, credential);
        QFETCH(QString, proxyCredential);
        Harness harness;
        harness.settings.userName = "alice";
        harness.settings.credential = "stored-site";
        // No proxy user at open, so the proxy password button starts disabled; typing a proxy name
        // enables it.
        harness.settings.proxyUserName = "";
        harness.settings.proxyCredential = "stored-proxy";
        auto dialog = harness.open();
        auto* user = control<QLineEdit>(*dialog, Security, 1121);
        auto* proxyUser = control<QLineEdit>(*dialog, Security, 1091);
        auto* sitePassword = control<QAbstractButton>(*dialog, Security, 1104);
        auto* proxyPassword = control<QAbstractButton>(*dialog, Security, 1105);
        QCOMPARE(sitePassword->text(), QStringLiteral("Set Internet &Password"));
        QVERIFY(sitePassword->isEnabled());
        QVERIFY(!proxyPassword->isEnabled());
        for (const QString& step : steps) {
            // Takes the text after the first '='; with one index, section returns only that field,
            // and x:y keeps its colon because it holds no '='.
            const QString value = step.section(QLatin1Char('='), 1);
            if (step.startsWith(QLatin1String("user=")))
                typeInto(user, value);
            else if (step.startsWith(QLatin1String("proxy=")))
                typeInto(proxyUser, value);
            // Both password= and cancel click the site button, but only password= queues an
            // answer, so cancel meets an empty queue.
            if (step.startsWith(QLatin1String("password=")) || step == QLatin1String("cancel")) {
                if (step != QLatin1String("cancel"))
                    harness.choosers.passwords.push_back(value);
                sitePassword->click();
            }
            if (step.startsWith(QLatin1String("proxyPassword="))) {
                harness.choosers.passwords.push_back(value);
                proxyPassword->click();
                QCOMPARE(proxyPassword->text(), QStringLiteral("Change Proxy Pass&word"));
            }
        }
        // Any expected credential other than the stored one means a password was taken, which
        // renames the button to Change.
        const bool typedPassword = credential != QLatin1String("stored-site");
        QCOMPARE(sitePassword->text(),
                 typedPassword ? QStringLiteral("Change Internet &Password")
                               : QStringLiteral("Set Internet &Password"));
        // The site password button is usable only while a user name is present.
        QCOMPARE(sitePassword->isEnabled(), !user->text().isEmpty());
        QVERIFY(harness.confirm(*dialog));
        QCOMPARE(QString::fromStdString(harness.settings.userName), userName);
        QCOMPARE(QString::fromStdString(harness.settings.credential), credential);
        QCOMPARE(QString::fromStdString(harness.settings.proxyCredential), proxyCredential);
    }

    // Choosing "(none)" after another entry gives an empty agent, and OK puts it into the
    // page even though it is empty.
    void noneGivesAnEmptyAgent()
    {
        Harness harness;
        // Rows are clicked at the centres of their rectangles, so the list must be exposed first.
        CUserAgentPresetsDlg presets(UserAgentPresets());
        presets.show();
        QVERIFY(QTest::qWaitForWindowExposed(&presets));
        QListWidget& list = presets.list();
        auto click = [&list](int row) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        };
        // Picking a browser first and then (none) checks that (none) clears the earlier agent
        // rather than leaving it.
        click(3);
        QCOMPARE(list.item(3)->text(), QStringLiteral("Firefox on Linux"));
        QVERIFY(presets.agent().startsWith(QStringLiteral("Mozilla/5.0 (X11; Linux x86_64;")));
        click(0);
        QCOMPARE(list.item(0)->text(), QStringLiteral("(none)"));
        QVERIFY(presets.agent().isEmpty());

        harness.settings.userAgent = "Something/1.0";
        auto dialog = harness.open();
        // The empty agent is queued as the chooser's answer. Browse (1013) still puts it into the
        // agent field, unlike a cancel, which keeps the text.
        harness.choosers.agents.push_back(presets.agent());
        control<QAbstractButton>(*dialog, General, 1013)->click();
        QVERIFY(control<QLineEdit>(*dialog, General, 1120)->text().isEmpty());
        QVERIFY(harness.confirm(*dialog));
        QVERIFY(harness.settings.userAgent.empty());
    }

    // A double click chooses and closes; Cancel on the presets keeps the page's text.
    void presetDoubleClickAndCancel()
    {
        Harness harness;
        CUserAgentPresetsDlg presets(UserAgentPresets());
        presets.show();
        QVERIFY(QTest::qWaitForWindowExposed(&presets));
        QListWidget& list = presets.list();
        const QPoint second = list.visualItemRect(list.item(1)).center();
        // The single click selects row 1, and the double click then accepts the dialog with that
        // row's agent.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(presets.result(), int(QDialog::Accepted));
        QCOMPARE(presets.agent().toStdString(), DefaultUserAgent());

        harness.settings.userAgent = "Kept/1.0";
        auto dialog = harness.open();
        // No agent is queued, so this Browse acts as a cancel and the field keeps Kept/1.0.
        control<QAbstractButton>(*dialog, General, 1013)->click();
        QCOMPARE(control<QLineEdit>(*dialog, General, 1120)->text(), QStringLiteral("Kept/1.0"));
    }

    // Today's browsers are offered on their usual systems, and every one of them, chosen
    // in the list, fills the page's field whole with the agent its browser sends.
    void browserPresetsFillTheField()
    {
        const std::vector<UserAgentPreset> presets = UserAgentPresets();
        QStringList names;
        for (const UserAgentPreset& preset : presets)
            names.append(QString::fromStdString(preset.name));
        for (const char* browser :
             {"Firefox on Windows", "Firefox on Linux", "Chrome on Windows", "Safari on macOS", "Edge on Windows"})
            QVERIFY2(names.contains(QLatin1String(browser)), browser);
        // Maps the first word of a preset name to a token its agent must contain; at() throws for
        // a first word that is not listed.
        const std::map<std::string, std::string> marks = {
            {"Firefox", "Firefox/"}, {"Chrome", "Chrome/"}, {"Safari", "Version/"}, {"Edge", "Edg/"}};

        Harness harness;
        // The browser presets start at row 2; each is checked in its own pair of dialogs.
        for (std::size_t row = 2; row < presets.size(); ++row) {
            const UserAgentPreset& preset = presets[row];
            // The name up to the first blank, e.g. Firefox from "Firefox on Linux".
            const std::string browser = preset.name.substr(0, preset.name.find(' '));
            QVERIFY2(preset.agent.find(marks.at(browser)) != std::string::npos, preset.name.c_str());
            // Each row gets fresh dialogs, so its agent travels from the list, through Browse,
            // into the field, and on OK into the settings.
            CUserAgentPresetsDlg dialog(presets);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QListWidget& list = dialog.list();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                              list.visualItemRect(list.item(static_cast<int>(row))).center());
            harness.choosers.agents.push_back(dialog.agent());
            auto options = harness.open();
            control<QAbstractButton>(*options, General, 1013)->click();
            QCOMPARE(control<QLineEdit>(*options, General, 1120)->text().toStdString(), preset.agent);
            QVERIFY(harness.confirm(*options));
            QCOMPARE(harness.settings.userAgent, preset.agent);
        }
    }

    void getRightPageOnlyWhenInstalled_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QStringList>("captions");
        const QStringList four{General, Save, Threads, Security};
        // Without GetRight the four pages appear in this order; with it, a fifth page follows
        // them.
        QTest::newRow("absent") << false << four;
        QTest::newRow("installed") << true << (four + QStringList{QStringLiteral("GetRight")});
    }
    void getRightPageOnlyWhenInstalled()
    {
        QFETCH(bool, installed);
        QFETCH(QStringList, captions);
        Harness harness;
        // The use box starts unchecked, so its dependent field 1048 starts disabled.
        harness.settings.setFlag(Settings::useGetRight, false);
        auto dialog = harness.open(installed);
        QStringList shown;
        for (int i = 0; i < dialog->tabs().count(); ++i)
            shown << dialog->tabs().tabText(i);
        QCOMPARE(shown, captions);
        if (!installed)
            return;
        // Its options follow the use box, and OK takes them.
        const QString page = QStringLiteral("GetRight");
        QVERIFY(!control(*dialog, page, 1048)->isEnabled());
        control<QAbstractButton>(*dialog, page, 1117)->click();
        QVERIFY(control(*dialog, page, 1048)->isEnabled());
        typeInto(control(*dialog, page, 1048), QStringLiteral("9"));
        // 9 is refused, so OK keeps the dialog open and applies nothing; 500 is then taken.
        QVERIFY(!harness.confirm(*dialog));
        typeInto(control(*dialog, page, 1048), QStringLiteral("500"));
        control<QAbstractButton>(*dialog, page, 1045)->click();
        QVERIFY(harness.confirm(*dialog));
        QVERIFY(harness.settings.testFlag(Settings::useGetRight));
        QVERIFY(harness.settings.testFlag(Settings::getRightOwnFolder));
        // Both flags and the threshold arrive with a single successful OK.
        QCOMPARE(harness.settings.getRightThreshold, 500u);
    }

    // The page on view when the dialog closes, by OK or Cancel, is the one it opens on.
    void lastTabRestored()
    {
        Harness harness;
        auto first = harness.open();
        QCOMPARE(first->tabs().currentIndex(), 0);
        first->tabs().setCurrentIndex(2);
        // Cancel also records the page on view, here index 2.
        first->reject();
        QCOMPARE(harness.lastTab(), 2u);
        auto second = harness.open();
        QCOMPARE(second->tabs().currentIndex(), 2);
        second->tabs().setCurrentIndex(3);
        QVERIFY(harness.confirm(*second));
        // OK records the page as well, so the next open shows index 3.
        QCOMPARE(harness.open()->tabs().currentIndex(), 3);

        // The GetRight page remembered, GetRight gone: the first page.
        auto withGetRight = harness.open(true);
        // Index 4 exists only with GetRight. When the next dialog lacks that page, it opens on the
        // first page instead.
        withGetRight->tabs().setCurrentIndex(4);
        withGetRight->reject();
        QCOMPARE(harness.open(false)->tabs().currentIndex(), 0);
    }

    // Cancel leaves the settings alone.
    void cancelChangesNothing()
    {
        Harness harness;
        harness.settings.userAgent = "Agent/1";
        auto dialog = harness.open();
        // Both the edited field and the clicked save box are discarded by Cancel, and no save is
        // requested.
        typeInto(control(*dialog, General, 1120), QStringLiteral("Other/2"));
        control<QAbstractButton>(*dialog, Save, 1100)->click();
        dialog->reject();
        QCOMPARE(harness.settings.userAgent, std::string("Agent/1"));
        QVERIFY(harness.settings.testFlag(Settings::saveToDisk));
        QCOMPARE(harness.saves, 0);
    }

    // The folder choosers: the log file goes into the chosen folder; Cancel keeps the text.
    void choosers()
    {
        Harness harness;
        harness.settings.logFile = "/old/vorrabine.log";
        auto dialog = harness.open();
        auto* logFile = control<QLineEdit>(*dialog, General, 1069);
        // No folder is queued, so the first click cancels and the path is unchanged, but its title
        // is still recorded.
        control<QAbstractButton>(*dialog, General, 1087)->click();
        QCOMPARE(logFile->text(), QStringLiteral("/old/vorrabine.log"));
        harness.choosers.folders = {QStringLiteral("/var/logs"), QStringLiteral("/")};
        control<QAbstractButton>(*dialog, General, 1087)->click();
        // The chosen folder replaces the file's folder and the name stays: /var/logs plus
        // vorrabine.log. The next answer, /, gives /vorrabine.log with no doubled slash.
        QCOMPARE(logFile->text(), QStringLiteral("/var/logs/vorrabine.log"));
        control<QAbstractButton>(*dialog, General, 1087)->click();
        QCOMPARE(logFile->text(), QStringLiteral("/vorrabine.log"));
        harness.choosers.folders = {QStringLiteral("/home/u/Sites")};
        control<QAbstractButton>(*dialog, Save, 1085)->click();
        QCOMPARE(control<QLineEdit>(*dialog, Save, 1102)->text(), QStringLiteral("/home/u/Sites"));
        // Three log-folder titles, one per click on 1087 including the cancelled one, then one for
        // the save folder.
        QCOMPARE(harness.choosers.titles,
                 QStringList(3, QStringLiteral("Select a directory to which the Vorrabine logfile will be written."))
                     + QStringList{QStringLiteral("Select a directory in which local sites should be saved")});
        harness.choosers.soundFiles = {QStringLiteral("/usr/share/sounds/done.wav")};
        // The sound box is ticked first because its chooser 1088 is usable only then.
        control<QCheckBox>(*dialog, Threads, 1089)->click();
        control<QAbstractButton>(*dialog, Threads, 1088)->click();
        QCOMPARE(control<QLineEdit>(*dialog, Threads, 1123)->text(), QStringLiteral("/usr/share/sounds/done.wav"));
    }

    // The desktop's file and folder dialogs open at the field's file while it exists,
    // else in the folder last used in a file dialog, else in the home folder; the folder
    // of what is chosen is remembered.
    void fileDialogsOpenWhereTheUserWasLast()
    {
        // A configuration folder and a HOME of the test's own, so the remembered folder and the
        // home fallback start known.
        ScopedConfigHome config;
        TempDir home;
        ScopedEnvironment homeVariable("HOME", home.str());
        const QString used = QString::fromStdString(home.str() + "/certificates");
        QVERIFY(QDir().mkpath(used));
        const QString chosen = used + QStringLiteral("/company.pem");
        QVERIFY(QFile(chosen).open(QIODevice::WriteOnly));
        DialogChoosers choosers;
        QStringList opened;
        // Arranges for the next modal file dialog to be handled when it opens. It logs the folder
        // the dialog opened in, then cancels for an empty name, or fills in the given file and
        // accepts.
        auto answer = [&](const QString& file) {
            whenModal<QFileDialog>([&, file](QFileDialog& dialog) {
                opened.append(dialog.directory().absolutePath());
                if (file.isEmpty()) {
                    dialog.reject();
                    return;
                }
                // As a user types the name: the dialog reads it with its folder.
                dialog.setDirectory(QFileInfo(file).absolutePath());
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(QFileInfo(file).fileName());
                static_cast<QDialog&>(dialog).accept();
            });
        };
        answer({});
        QVERIFY(!choosers.chooseCertificateFile(nullptr, QString()));
        answer(chosen);
        // The start file lies in a folder that does not exist and nothing is remembered yet, so
        // the dialog opens in HOME. Choosing company.pem then remembers its folder.
        QCOMPARE(choosers.chooseCertificateFile(nullptr, QStringLiteral("/no/such/folder/ca.pem")), chosen);
        answer({});
        QVERIFY(!choosers.chooseCookieFile(nullptr, QString()));
        answer({});
        QVERIFY(!choosers.chooseSoundFile(nullptr, QStringLiteral("/no/such/folder/ping.wav")));
        // The first two dialogs open in the home folder and the last two in the remembered
        // certificates folder, even with the cancelled cookie dialog between them.
        QCOMPARE(opened,
                 (QStringList{QDir(QString::fromStdString(home.str())).absolutePath(),
                              QDir(QString::fromStdString(home.str())).absolutePath(), used, used}));
    }

    // The cookie file and the modern pages box open with their settings and go back on OK.
    void cookieFileAndModernPages()
    {
        Harness harness;
        harness.settings.cookieFile = "/home/u/old-cookies.txt";
        harness.settings.modernPages = true;
        auto dialog = harness.open();
        auto* cookieFile = control<QLineEdit>(*dialog, General, 1200);
        auto* modern = control<QCheckBox>(*dialog, Save, 1202);
        QVERIFY(cookieFile && modern);
        QCOMPARE(cookieFile->text(), QStringLiteral("/home/u/old-cookies.txt"));
        QVERIFY(modern->isChecked());
        // A cancelled Browse keeps the old cookie path; the queued answer then replaces it.
        control<QAbstractButton>(*dialog, General, 1201)->click();
        QCOMPARE(cookieFile->text(), QStringLiteral("/home/u/old-cookies.txt"));
        harness.choosers.cookieFiles = {QStringLiteral("/home/u/cookies.txt")};
        control<QAbstractButton>(*dialog, General, 1201)->click();
        modern->click();
        QVERIFY(harness.confirm(*dialog));
        QCOMPARE(harness.settings.cookieFile, std::string("/home/u/cookies.txt"));
        QVERIFY(!harness.settings.modernPages);

        auto again = harness.open();
        QVERIFY(!control<QCheckBox>(*again, Save, 1202)->isChecked());
        typeInto(control(*again, General, 1200), QString());
        // Ticking strip tags (1108) disables the modern pages box.
        control<QAbstractButton>(*again, Save, 1108)->click();
        QVERIFY(!control<QCheckBox>(*again, Save, 1202)->isEnabled());
        QVERIFY(harness.confirm(*again));
        // An emptied cookie field is stored as empty text.
        QVERIFY(harness.settings.cookieFile.empty());
    }

    // The web archive boxes open with their settings and go back on OK; the package box
    // is only open while the archive box is checked.
    void webArchiveBoxes()
    {
        Harness harness;
        auto dialog = harness.open();
        auto* archive = control<QCheckBox>(*dialog, Save, 1203);
        auto* package = control<QCheckBox>(*dialog, Save, 1204);
        QVERIFY(archive && package);
        QCOMPARE(archive->text(), QStringLiteral("Also write a web archive (WARC)"));
        QVERIFY(!archive->isChecked());
        // The package box stays disabled until the archive box is ticked.
        QVERIFY(!package->isEnabled());
        archive->click();
        QVERIFY(package->isEnabled());
        package->click();
        QVERIFY(harness.confirm(*dialog));
        QVERIFY(harness.settings.webArchive);
        QVERIFY(harness.settings.webArchivePackage);

        auto again = harness.open();
        QVERIFY(control<QCheckBox>(*again, Save, 1203)->isChecked());
        QVERIFY(control<QCheckBox>(*again, Save, 1204)->isChecked());
        // Unticking the archive box disables the package box again; OK then stores webArchive off.
        control<QCheckBox>(*again, Save, 1203)->click();
        QVERIFY(!control<QCheckBox>(*again, Save, 1204)->isEnabled());
        QVERIFY(harness.confirm(*again));
        QVERIFY(!harness.settings.webArchive);
    }

    // The rendering choice opens with its setting and goes back on OK.
    void renderPagesChoice()
    {
        Harness harness;
        // Expects the list index to equal the setting's value. Each pass moves one choice on,
        // wrapping 2 back to 0, and checks that OK stores it.
        for (std::uint32_t setting : {Settings::RenderNever, Settings::RenderWhenNeeded, Settings::RenderAlways}) {
            harness.settings.renderPages = setting;
            auto dialog = harness.open();
            auto* render = control<QComboBox>(*dialog, Save, 1205);
            QVERIFY(render);
            QCOMPARE(render->currentIndex(), static_cast<int>(setting));
            render->setCurrentIndex(static_cast<int>((setting + 1) % 3));
            QVERIFY(harness.confirm(*dialog));
            QCOMPARE(harness.settings.renderPages, (setting + 1) % 3);
        }
    }

    // OK through the main window: the settings are saved and the log file reopened before
    // the power action is taken, which reaches the store with the next save.
    void optionsCommandAppliesAndSaves()
    {
        WindowFixture window;
        window.start();
        CMainFrame& frame = window.frame();
        const std::string logPath = window.folder().str() + "/options.log";
        bool seen = false;
        // Options runs the dialog modally, so trigger() does not return until the dialog closes.
        // This zero-delay timer fires inside the dialog's event loop, fills it in and accepts it.
        // With no modal dialog it returns early and seen stays false.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            typeInto(control(*dialog, General, 1069), QString::fromStdString(logPath));
            // A path with backslashes is typed; it is stored with forward slashes.
            typeInto(control(*dialog, Save, 1102), QStringLiteral("C:\\Sites\\Here"));
            auto* power = control<QComboBox>(*dialog, Threads, 1134);
            // Hibernate is the entry stored as power action 2.
            power->setCurrentIndex(power->findText(QStringLiteral("Hibernate")));
            typeInto(control(*dialog, Threads, ThreadsBox), QStringLiteral("7"));
            dialog->accept();
        });
        QVERIFY(frame.action(command::Options)->isEnabled());
        frame.action(command::Options)->trigger();
        QVERIFY(seen);

        const Settings& settings = window.controller().settings();
        QCOMPARE(settings.saveFolder, std::string("C:/Sites/Here"));
        QCOMPARE(int(settings.maxThreads), 7);
        // The live settings already hold power action 2 while the store still reads 0; the power
        // action reaches the store only with the next save.
        QCOMPARE(settings.powerAction, 2u);
        RegistryStore store;
        QCOMPARE(store.readNumber(settings_value::Section, settings_value::Threads, 0), 7u);
        QCOMPARE(store.readText(settings_value::Section, settings_value::SaveFolder), std::string("C:/Sites/Here"));
        QCOMPARE(store.readNumber(settings_value::Section, settings_value::PowerAction, 99), 0u);
        // The log file named on the General page was reopened and now exists on disk.
        QVERIFY(IsLogFileOpen());
        QVERIFY(std::filesystem::exists(logPath));
        window.stop();
        // Stopping the window saves again, and only then does power action 2 reach the store.
        QCOMPARE(store.readNumber(settings_value::Section, settings_value::PowerAction, 99), 2u);
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
