/*
 * Drives the schedule dialog against a temporary config folder. It schedules a profile weekly and
 * checks the list row, the WhenText wording, the timer file written under XDG_CONFIG_HOME and the
 * one entry ScheduledUpdates reports. When the cron field is filled it also checks the crontab
 * fallback. It then tries a missing profile, which is turned away, and removes the entry again,
 * which deletes the timer file.
 */
#include "app/ui/schedule_dialog.h"
#include "platform/scheduled_updates.h"
#include "tests/support/temp_dir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

using namespace vorrabine;
using namespace vorrabine::test;

namespace fs = std::filesystem;

class ScheduleDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode sends QStandardPaths' writable locations to test folders, so the user's real
    // folders are not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A profile scheduled in the dialog shows in its list with its time; without a systemd
    // user instance the dialog says so and offers the crontab line; Remove takes it away.
    void schedulesListsAndRemoves()
    {
        const TempDir config;
        const TempDir folder;
        // Set before the dialog is built, so the timer file checked below lands under
        // config.path() rather than the user's real configuration.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.str()));
        const fs::path profile = folder.path() / "docs.vorr";
        writeFile(profile, "profile");

        // The profile file exists before the dialog is built, and the list must still start empty.
        CScheduleDialog dialog(QString::fromStdString(profile.string()));
        QCOMPARE(dialog.list().topLevelItemCount(), 0);
        // Index 1 of the interval box gives the weekly Monday schedule, as the row text checked
        // below shows.
        dialog.intervalBox().setCurrentIndex(1);
        dialog.timeField().setTime(QTime(5, 45));
        dialog.scheduleChosen();
        QCOMPARE(dialog.list().topLevelItemCount(), 1);
        const QTreeWidgetItem* row = dialog.list().topLevelItem(0);
        // The list shows the resolved path, so the expected text goes through fs::canonical, which
        // needs the file to exist.
        QCOMPARE(row->text(0), QString::fromStdString(fs::canonical(profile).string()));
        QCOMPARE(row->text(1), QStringLiteral("Every Monday at 05:45"));
        // WhenText turns a daily calendar spec into words and passes a spec it does not parse,
        // such as "hourly", through unchanged.
        QCOMPARE(WhenText("*-*-* 03:00:00"), QStringLiteral("Every day at 03:00"));
        QCOMPARE(WhenText("hourly"), QStringLiteral("hourly"));
        // The timer's name carries the profile's stem "docs".
        QVERIFY(fs::exists(config.path() / "systemd/user/vorrabine-update-docs.timer"));
        const std::vector<ScheduledUpdate> listed = ScheduledUpdates();
        QCOMPARE(listed.size(), std::size_t(1));
        // The cron field is filled only when no systemd user instance answered, so these checks
        // run only in that case.
        if (!dialog.cronField().text().isEmpty()) {
            // No systemd user instance here: the line to put in a crontab instead.
            QVERIFY(dialog.messageLabel().text().contains(QStringLiteral("No systemd user instance answered")));
            // Crontab fields are minute, hour, day, month and weekday, so Monday at 05:45 gives
            // "45 5 * * 1", followed by the quoted command.
            QVERIFY2(dialog.cronField().text().startsWith(QStringLiteral("45 5 * * 1 '")),
                     qPrintable(dialog.cronField().text()));
        }

        // A picture is taken only when the variable names a non-empty folder; this local shadows
        // the TempDir of the same name.
        if (const char* folder = std::getenv("VORRABINE_SCREENSHOT_DIR"); folder && *folder) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/schedule-dialog.png")));
        }
        dialog.profileField().setText(QStringLiteral("/no/such/profile.vorr"));
        dialog.scheduleChosen();
        // A path that does not exist is refused with this message, and the list keeps its one row.
        QCOMPARE(dialog.messageLabel().text(), QStringLiteral("Choose a profile (.vorr) to update"));
        QCOMPARE(dialog.list().topLevelItemCount(), 1);

        // removeSelected acts on the current item, so the row is made current first.
        dialog.list().setCurrentItem(dialog.list().topLevelItem(0));
        dialog.removeSelected();
        QCOMPARE(dialog.list().topLevelItemCount(), 0);
        QVERIFY(!fs::exists(config.path() / "systemd/user/vorrabine-update-docs.timer"));
        // Unset so later tests do not write into a folder that no longer exists.
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_MAIN(ScheduleDialogTest)
#include "schedule_dialog_test.moc"
