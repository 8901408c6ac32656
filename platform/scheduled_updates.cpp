/*
 * Schedules periodic runs of a program on a profile as a pair of systemd user units, a oneshot
 * service and its timer, kept in the user unit folder. Each service records its profile on an
 * X-Vorrabine-Profile= line, which is how unitsOnDisk maps timers back to profiles, so scheduling
 * again reuses a profile's unit name and removal finds it. Unit text is escaped per setting:
 * specifiers doubled everywhere, and ExecStart= arguments also quoted with variables kept literal.
 * Files are written first and systemd is asked afterwards; when no user instance answers, the
 * outcome still reports the files written and offers an equivalent cron line.
 */
#include "platform/scheduled_updates.h"

#include "platform/child_process.h"
#include "platform/environment.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

// Every managed unit's file name begins with this; unitsOnDisk skips other files, so other user
// units are never listed or removed here.
constexpr std::string_view UnitPrefix = "vorrabine-update-";
// The profile after this key is specifier-escaped, so profileOfUnit has to undo the doubled "%"
// when reading it back.
constexpr std::string_view ProfileKey = "X-Vorrabine-Profile=";

// Rejects an empty text and any control character, line breaks included, since a line break would
// end the setting and start another in the unit file.
bool safeForUnit(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return !text.empty();
}

// One argument of ExecStart=: quoted, with systemd's specifiers and variables kept literal.
std::string execArgument(const std::string& text)
{
    std::string out = "\"";
    // Backslash and quote are escaped for systemd's quoting, "%" and "$" are doubled; for example
    // 50%$x becomes "50%%$$x".
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%')
            out += '%';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out + "\"";
}

// A value of a unit setting other than ExecStart=: only specifiers need doubling.
std::string unitValue(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

// Single-quotes the text for the shell cron runs; an embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shellWord(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '%') // cron turns a bare "%" into a line break
            out += "\\%";
        else
            out += c;
    }
    return out + "'";
}

// Builds the name from the profile's file name without extension: characters other than letters,
// digits, "_" and "-" become "_", an empty stem gives "profile", and the result is cut to 64
// characters. For example "/home/u/My Docs.vprof" gives "My_Docs".
std::string nameOf(const std::string& profile)
{
    std::string stem = fs::path(profile).stem().string();
    std::string name;
    for (const char c : stem)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
    if (name.empty())
        name = "profile";
    return name.substr(0, 64);
}

// A missing or unreadable file gives an empty text, which valueOf treats as holding no key.
std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of the first line starting with key, as written.
std::string valueOf(const std::string& text, std::string_view key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    return {};
}

// Undoes unitValue: each "%%" collapses to one "%", a lone "%" is kept. For example
// "/p/50%%.vprof" gives "/p/50%.vprof". A missing service file gives an empty profile.
std::string profileOfUnit(const fs::path& service)
{
    std::string value = valueOf(readWhole(service), ProfileKey);
    std::string profile;
    for (std::size_t i = 0; i < value.size(); ++i) {
        profile += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')
            ++i;
    }
    return profile;
}

// A timer found by file name, the profile read from its service, and the timer's path for reading
// its calendar later.
struct UnitOnDisk {
    std::string unit;
    std::string profile;
    fs::path timer;
};

// The schedules the unit folder holds, without asking systemd.
std::vector<UnitOnDisk> unitsOnDisk()
{
    std::vector<UnitOnDisk> units;
    std::error_code error;
    // A missing folder sets error and yields an empty loop, so no schedules rather than an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(UserUnitFolder(), error)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(UnitPrefix, 0) != 0 || entry.path().extension() != ".timer")
            continue;
        const std::string unit = entry.path().stem().string();
        std::string profile = profileOfUnit(entry.path().parent_path() / (unit + ".service"));
        // A timer whose service has no profile line is not listed.
        if (!profile.empty())
            units.push_back({unit, std::move(profile), entry.path()});
    }
    return units;
}

// Compares recorded profiles by exact string; empty when none matches.
std::string existingUnitFor(const std::string& profile)
{
    for (const UnitOnDisk& unit : unitsOnDisk())
        if (unit.profile == profile)
            return unit.unit;
    return {};
}

// The unit name a profile has, or gets: its own earlier one, else its file name, made
// unique among the schedules of other profiles.
std::string unitFor(const std::string& profile)
{
    if (std::string unit = existingUnitFor(profile); !unit.empty())
        return unit;
    // A new profile's base name gets -2, -3 and so on until neither its service nor its timer
    // exists, so two profiles both named docs in different folders become vorrabine-update-docs
    // and vorrabine-update-docs-2.
    const fs::path folder = UserUnitFolder();
    const std::string base = std::string(UnitPrefix) + nameOf(profile);
    std::string unit = base;
    std::error_code error;
    for (int n = 2; fs::exists(folder / (unit + ".service"), error) || fs::exists(folder / (unit + ".timer"), error);
         ++n)
        unit = base + "-" + std::to_string(n);
    return unit;
}

// Writes to a ".part" file and renames it over the target, so a reader sees either the old file or
// the whole new one.
bool writeFile(const fs::path& path, const std::string& text)
{
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

ChildOutcome systemctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"systemctl", "--user"});
    return RunChild(arguments);
}

// The whole text when there is no line break, since find then returns npos.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

std::string UserUnitFolder()
{
    // Only an absolute XDG_CONFIG_HOME is used; an empty or relative one falls back to the home
    // folder.
    if (const std::string config = EnvironmentValue("XDG_CONFIG_HOME"); config.starts_with('/'))
        return config + "/systemd/user";
    return HomeFolder() + "/.config/systemd/user";
}

std::string CalendarOf(const ScheduleRequest& request)
{
    char time[16];
    // Hour and minute are reduced modulo 24 and 60, so hour 27, minute 75 gives "03:15:00".
    std::snprintf(time, sizeof time, "%02d:%02d:00", request.hour % 24, request.minute % 60);
    return (request.interval == UpdateInterval::Weekly ? "Mon *-*-* " : "*-*-* ") + std::string(time);
}

std::optional<std::string> ServiceUnitText(const ScheduleRequest& request)
{
    if (!safeForUnit(request.program) || !safeForUnit(request.profile))
        return std::nullopt;
    // The profile appears in Description and on the profile line with specifiers doubled, and as
    // the quoted ExecStart= argument after -q.
    return "[Unit]\nDescription=Vorrabine update of " + unitValue(request.profile) + "\n" + std::string(ProfileKey)
        + unitValue(request.profile) + "\n\n[Service]\nType=oneshot\nExecStart=" + execArgument(request.program)
        + " -q " + execArgument(request.profile) + "\n";
}

std::string TimerUnitText(const ScheduleRequest& request)
{
    // Persistent=true runs a time missed while the timer was inactive; WantedBy=timers.target is
    // what enable links the timer into.
    return "[Unit]\nDescription=Vorrabine update of " + unitValue(request.profile)
        + "\n\n[Timer]\nOnCalendar=" + CalendarOf(request) + "\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";
}

std::string CronLine(const ScheduleRequest& request)
{
    // Fields are minute, hour, day, month and weekday, weekday 1 being Monday to match CalendarOf;
    // weekly at 3:00 gives "0 3 * * 1 'program' -q 'profile'".
    return std::to_string(request.minute % 60) + " " + std::to_string(request.hour % 24) + " * * "
        + (request.interval == UpdateInterval::Weekly ? "1" : "*") + " " + shellWord(request.program) + " -q "
        + shellWord(request.profile);
}

ScheduleOutcome ScheduleUpdate(const ScheduleRequest& request)
{
    ScheduleOutcome outcome;
    const std::optional<std::string> service = ServiceUnitText(request);
    // Checking the text first leaves the folder untouched for a path no unit can hold.
    if (!service) {
        outcome.message = "The profile's path holds characters a systemd unit cannot name";
        return outcome;
    }
    const fs::path folder = UserUnitFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    // Runs before writing, so a rescheduled profile's files are replaced rather than a second pair
    // added.
    const std::string unit = unitFor(request.profile);
    if (!writeFile(folder / (unit + ".service"), *service)
        || !writeFile(folder / (unit + ".timer"), TimerUnitText(request))) {
        outcome.message = "Cannot write the unit files in " + folder.string();
        return outcome;
    }
    // ok means the files are written, whatever systemd answers below.
    outcome.ok = true;
    const ChildOutcome reload = systemctl({"daemon-reload"});
    // enable is asked only after a successful reload; otherwise the reload's outcome is reused so
    // its output reaches the message.
    const ChildOutcome enable = reload.exitStatus == 0 ? systemctl({"enable", "--now", unit + ".timer"}) : reload;
    outcome.activated = enable.exitStatus == 0;
    if (!outcome.activated)
        outcome.message = "No systemd user instance answered (" + firstLine(enable.output)
            + "). The unit files are written; to use cron instead, add this line with crontab -e:\n"
            + CronLine(request);
    return outcome;
}

ScheduleOutcome RemoveScheduledUpdate(const std::string& profile)
{
    ScheduleOutcome outcome;
    // The unit name is read from the service file, so it must be found before the files go.
    const std::string unit = existingUnitFor(profile);
    if (unit.empty()) {
        outcome.message = "No update of " + profile + " is scheduled";
        return outcome;
    }
    // Disabling before deleting lets systemd still find the timer to stop it and drop its link.
    const ChildOutcome disable = systemctl({"disable", "--now", unit + ".timer"});
    const fs::path folder = UserUnitFolder();
    std::error_code error;
    fs::remove(folder / (unit + ".timer"), error);
    fs::remove(folder / (unit + ".service"), error);
    // Judged by the timer file alone, the one unitsOnDisk looks for.
    outcome.ok = !fs::exists(folder / (unit + ".timer"), error);
    outcome.activated = disable.exitStatus == 0 && systemctl({"daemon-reload"}).exitStatus == 0;
    if (!outcome.activated)
        outcome.message = "No systemd user instance answered; the unit files are removed";
    return outcome;
}

std::vector<ScheduledUpdate> ScheduledUpdates()
{
    std::vector<ScheduledUpdate> updates;
    for (const UnitOnDisk& unit : unitsOnDisk()) {
        ScheduledUpdate update;
        update.unit = unit.unit;
        update.profile = unit.profile;
        update.calendar = valueOf(readWhole(unit.timer), "OnCalendar=");
        const ChildOutcome shown =
            systemctl({"show", unit.unit + ".service", "--property=ExecMainExitTimestamp", "--property=Result"});
        // When show fails the unit is still listed from its files, with last run and result empty.
        if (shown.exitStatus == 0) {
            update.lastRun = valueOf(shown.output, "ExecMainExitTimestamp=");
            update.lastResult = valueOf(shown.output, "Result=");
        }
        updates.push_back(std::move(update));
    }
    return updates;
}

} // namespace vorrabine
