#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorrabine {

enum class UpdateInterval { Daily, Weekly };

// An update of a profile's copy that systemd runs on a timer of the user's own.
struct ScheduleRequest {
    std::string program; // the command-line program, an absolute path
    std::string profile; // the profile, an absolute path
    UpdateInterval interval = UpdateInterval::Daily;
    int hour = 3;
    int minute = 0;
};

// A timer found in the user's unit folder.
struct ScheduledUpdate {
    std::string unit;       // "vorrabine-update-docs"
    std::string profile;    // the profile it runs
    std::string calendar;   // its OnCalendar= value
    std::string lastRun;    // when its service last ended; empty when unknown or never
    std::string lastResult; // systemd's word for how ("success", "exit-code"); empty when unknown
};

struct ScheduleOutcome {
    bool ok = false;        // the unit files are written (or removed)
    bool activated = false; // the user's systemd instance took the change
    std::string message;    // what went wrong, or what the user should do instead
};

// "$XDG_CONFIG_HOME/systemd/user", else "~/.config/systemd/user".
std::string UserUnitFolder();

// The unit files of a schedule: nothing for a path no unit file can name safely (a line
// break or another control character in it).
std::optional<std::string> ServiceUnitText(const ScheduleRequest& request);
std::string TimerUnitText(const ScheduleRequest& request);
// "*-*-* 03:00:00" for daily, "Mon *-*-* 03:00:00" for weekly.
std::string CalendarOf(const ScheduleRequest& request);
// The same schedule as a line of a crontab, for a machine without a systemd user instance.
std::string CronLine(const ScheduleRequest& request);

// Writes the service and timer "vorrabine-update-<name>" for the profile (replacing the
// profile's earlier schedule) and asks the user's systemd instance to load and start the
// timer. ok with activated false: the files are there, but no user instance answered.
ScheduleOutcome ScheduleUpdate(const ScheduleRequest& request);
// Stops the profile's timer and removes its unit files.
ScheduleOutcome RemoveScheduledUpdate(const std::string& profile);
// The schedules in the user's unit folder, with their last run where systemd tells it.
std::vector<ScheduledUpdate> ScheduledUpdates();

} // namespace vorrabine
