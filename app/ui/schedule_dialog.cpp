/*
 * Shows the profile updates that are scheduled and lets the user add or remove one. The
 * constructor builds the list, the Remove button, the profile and time controls, and a hidden
 * message label above a read-only field for a crontab line, then fills the list. scheduleChosen
 * checks the profile field, builds a ScheduleRequest and hands it to ScheduleUpdate.
 * removeSelected passes the selected row's profile to RemoveScheduledUpdate. Both report through
 * showOutcome and then call refresh, so the list shows the state after the change.
 */
#include "app/ui/schedule_dialog.h"

#include "platform/program_folder.h"
#include "views/file_dialog_folder.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vorrabine {

// Only two shapes are turned into words, "*-*-* HH:MM:00" and "Mon *-*-* HH:MM:00", and the
// seconds must be 00: "Mon *-*-* 05:45:00" reads "Every Monday at 05:45", while "*-*-* 03:00:30"
// fails the match and is shown as it stands.
QString WhenText(const std::string& calendar)
{
    QString text = QString::fromStdString(calendar);
    static const QRegularExpression ours(QStringLiteral("^(Mon )?\\*-\\*-\\* (\\d\\d:\\d\\d):00$"));
    const QRegularExpressionMatch match = ours.match(text);
    if (!match.hasMatch())
        return text;
    // Capture 1 is the optional "Mon " prefix, which comes back empty when it did not match, so
    // the daily wording is chosen; capture 2 is the hour and minute without the seconds.
    return (match.captured(1).isEmpty() ? QStringLiteral("Every day at ") : QStringLiteral("Every Monday at "))
        + match.captured(2);
}

CScheduleDialog::CScheduleDialog(const QString& profile, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Schedule Update"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Updates that systemd runs for you (vorrabine -q PROFILE):"), this));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ScheduleList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Profile"), QStringLiteral("When"), QStringLiteral("Last run"), QStringLiteral("Result")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Columns 1 to 3 take the width of their contents, and column 0 takes what is left, because
    // the last section no longer stretches.
    for (const int column : {1, 2, 3})
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // A profile's folder matters less than its file name.
    m_list->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(m_list, 1);
    m_remove = new QPushButton(QStringLiteral("&Remove"), this);
    connect(m_remove, &QPushButton::clicked, this, &CScheduleDialog::removeSelected);
    // Remove is usable only while a row is selected; refresh sets the same state itself after it
    // rebuilds the list.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_list->selectedItems().isEmpty()); });
    auto* removeRow = new QHBoxLayout;
    removeRow->addStretch();
    removeRow->addWidget(m_remove);
    layout->addLayout(removeRow);

    auto* form = new QFormLayout;
    auto* profileRow = new QHBoxLayout;
    m_profile = new QLineEdit(profile, this);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    connect(browse, &QPushButton::clicked, this, &CScheduleDialog::chooseProfile);
    profileRow->addWidget(m_profile, 1);
    profileRow->addWidget(browse);
    auto* profileLabel = new QLabel(QStringLiteral("&Profile:"), this);
    profileLabel->setBuddy(m_profile);
    form->addRow(profileLabel, profileRow);
    auto* whenRow = new QHBoxLayout;
    m_interval = new QComboBox(this);
    m_interval->addItems({QStringLiteral("Every day"), QStringLiteral("Every Monday")});
    // The time starts at 03:00 and shows no seconds, so only the hour and minute that
    // scheduleChosen reads can be chosen.
    m_time = new QTimeEdit(QTime(3, 0), this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* add = new QPushButton(QStringLiteral("&Schedule"), this);
    connect(add, &QPushButton::clicked, this, &CScheduleDialog::scheduleChosen);
    whenRow->addWidget(m_interval);
    whenRow->addWidget(new QLabel(QStringLiteral("at"), this));
    whenRow->addWidget(m_time);
    whenRow->addStretch();
    whenRow->addWidget(add);
    auto* whenLabel = new QLabel(QStringLiteral("&When:"), this);
    whenLabel->setBuddy(m_interval);
    form->addRow(whenLabel, whenRow);
    layout->addLayout(form);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cron = new QLineEdit(this);
    m_cron->setReadOnly(true);
    layout->addWidget(m_message);
    layout->addWidget(m_cron);
    // Both stay hidden until showOutcome has a message or a crontab line to show.
    m_message->hide();
    m_cron->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 380);
    // This call comes last because refresh uses m_list and m_remove, and both must exist by then.
    refresh();
}

void CScheduleDialog::refresh()
{
    // The whole list is rebuilt from ScheduledUpdates on each call, so any selection is lost and
    // Remove ends up disabled.
    m_list->clear();
    for (const ScheduledUpdate& update : ScheduledUpdates()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, QString::fromStdString(update.profile));
        row->setToolTip(0, QString::fromStdString(update.unit));
        row->setText(1, WhenText(update.calendar));
        // A schedule with an empty last run shows "never".
        row->setText(2, update.lastRun.empty() ? QStringLiteral("never") : QString::fromStdString(update.lastRun));
        row->setText(3, QString::fromStdString(update.lastResult));
    }
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
}

void CScheduleDialog::chooseProfile()
{
    // The dialog starts from what FileDialogStart makes of the field's current text; a cancelled
    // dialog returns an empty string and leaves the field unchanged.
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("Profile to update"), FileDialogStart(m_profile->text()),
                                     QStringLiteral("Vorrabine profiles (*.vorr)"));
    if (!chosen.isEmpty()) {
        RememberFileDialogFolder(chosen);
        m_profile->setText(chosen);
    }
}

void CScheduleDialog::scheduleChosen()
{
    // Leading and trailing spaces are dropped. The path must name an existing regular file whose
    // suffix is exactly "vorr"; the comparison is case-sensitive, so "a.VORR" is refused and
    // nothing is scheduled.
    const QFileInfo file(m_profile->text().trimmed());
    if (!file.isFile() || file.suffix() != QLatin1String("vorr")) {
        showOutcome({false, false, "Choose a profile (.vorr) to update"}, {});
        return;
    }
    ScheduleRequest request;
    request.program = ProgramFolder() + "/vorrabine";
    // The canonical path is absolute with links resolved, so the stored profile does not depend on
    // the working folder; this is also the text that column 0 later shows and that removeSelected
    // sends back.
    request.profile = file.canonicalFilePath().toStdString();
    // Index 1 is "Every Monday"; index 0 gives a daily schedule.
    request.interval = m_interval->currentIndex() == 1 ? UpdateInterval::Weekly : UpdateInterval::Daily;
    request.hour = m_time->time().hour();
    request.minute = m_time->time().minute();
    const ScheduleOutcome outcome = ScheduleUpdate(request);
    // A crontab line is offered only when the request succeeded but the schedule was not
    // activated.
    showOutcome(outcome, outcome.ok && !outcome.activated ? QString::fromStdString(CronLine(request)) : QString());
    refresh();
}

void CScheduleDialog::removeSelected()
{
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    if (rows.isEmpty())
        return;
    // Only the first selected row is removed, using the profile text in its column 0.
    showOutcome(RemoveScheduledUpdate(rows.first()->text(0).toStdString()), {});
    refresh();
}

void CScheduleDialog::showOutcome(const ScheduleOutcome& outcome, const QString& cronLine)
{
    // The crontab line stands in a field of its own, ready to copy.
    QString message = QString::fromStdString(outcome.message);
    // With a crontab line only the first line of the message is kept. When the message has no
    // newline, indexOf returns -1 and left(-1) keeps the whole text.
    if (!cronLine.isEmpty())
        message = message.left(message.indexOf(QLatin1Char('\n')));
    m_message->setText(message);
    // An empty text hides its widget, so a later outcome without a crontab line also removes one
    // shown earlier.
    m_message->setVisible(!message.isEmpty());
    m_cron->setText(cronLine);
    m_cron->setVisible(!cronLine.isEmpty());
}

} // namespace vorrabine
