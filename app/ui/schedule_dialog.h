#pragma once

#include "platform/scheduled_updates.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

namespace vorrabine {

// How a timer's calendar reads in the list: "Every Monday at 05:45" for the schedules this
// program writes, the calendar itself for any other.
QString WhenText(const std::string& calendar);

// "Schedule Update": the profiles whose copies systemd updates on a user timer, with their
// last run and its result, and the controls to add a profile's schedule or remove one.
// Where no systemd user instance answers, it says so and shows the crontab line to use
// instead.
class CScheduleDialog : public QDialog {
    Q_OBJECT
public:
    // profile: the profile to offer first (the one last opened or saved); may be empty.
    explicit CScheduleDialog(const QString& profile, QWidget* parent = nullptr);

    // Schedules the profile in the profile field at the chosen interval and time.
    void scheduleChosen();
    // Removes the schedule of the selected row.
    void removeSelected();
    void refresh();

    QTreeWidget& list() const { return *m_list; }
    QLineEdit& profileField() const { return *m_profile; }
    QComboBox& intervalBox() const { return *m_interval; }
    QTimeEdit& timeField() const { return *m_time; }
    QLabel& messageLabel() const { return *m_message; }
    QLineEdit& cronField() const { return *m_cron; }

private:
    void chooseProfile();
    void showOutcome(const ScheduleOutcome& outcome, const QString& cronLine);

    QTreeWidget* m_list = nullptr;
    QLineEdit* m_profile = nullptr;
    QComboBox* m_interval = nullptr;
    QTimeEdit* m_time = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_message = nullptr;
    QLineEdit* m_cron = nullptr;
};

} // namespace vorrabine
