/*
 * Carries out the --schedule command. It checks the word, the single profile argument and its
 * .vorr path. Then it either removes the profile's scheduled update or builds a ScheduleRequest
 * and hands it to ScheduleUpdate. The request holds the vorrabine program beside this one, the
 * canonical profile path, the interval and an optional --at time. Bad input ends with ExitUsage,
 * and a failed schedule ends with ExitAborted.
 */
#include "app/schedule_command.h"

#include "app/exit_codes.h"
#include "platform/program_folder.h"
#include "platform/scheduled_updates.h"

#include <cstdio>
#include <filesystem>

namespace vorrabine {

bool ParseTimeOfDay(const std::string& text, int& hour, int& minute)
{
    // Only exactly "HH:MM" passes. "7:30" fails on its size, and "24:00" parses but fails the
    // range check. hour and minute are written even when false is returned.
    if (text.size() != 5 || text[2] != ':')
        return false;
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    hour = (text[0] - '0') * 10 + (text[1] - '0');
    minute = (text[3] - '0') * 10 + (text[4] - '0');
    return hour < 24 && minute < 60;
}

int RunScheduleCommand(const CommandLine& commandLine)
{
    const std::string& when = *commandLine.schedule;
    if (when != "daily" && when != "weekly" && when != "off") {
        std::fprintf(stderr, "vorrabine: --schedule takes daily, weekly or off\n");
        return ExitUsage;
    }
    if (!commandLine.fileOrUrl || !commandLine.extraParameters.empty()) {
        std::fprintf(stderr, "vorrabine: --schedule needs the profile (.vorr) to update\n");
        return ExitUsage;
    }
    std::error_code error;
    // weakly_canonical gives an absolute path, so the timer names the same file from any working
    // folder. is_regular_file then rejects a path that is missing or is a folder.
    const std::filesystem::path profile = std::filesystem::weakly_canonical(*commandLine.fileOrUrl, error);
    if (error || profile.extension() != ".vorr" || !std::filesystem::is_regular_file(profile, error)) {
        std::fprintf(stderr, "vorrabine: %s is not a profile (.vorr) file\n", commandLine.fileOrUrl->c_str());
        return ExitUsage;
    }
    if (when == "off") {
        const ScheduleOutcome outcome = RemoveScheduledUpdate(profile.string());
        if (!outcome.ok) {
            std::fprintf(stderr, "vorrabine: %s\n", outcome.message.c_str());
            return ExitUsage;
        }
        // A removal can succeed with a note in message, which is printed before the success line.
        if (!outcome.message.empty())
            std::fprintf(stderr, "vorrabine: %s\n", outcome.message.c_str());
        std::printf("The scheduled update of %s is removed.\n", profile.c_str());
        return ExitComplete;
    }
    ScheduleRequest request;
    request.program = ProgramFolder() + "/vorrabine";
    request.profile = profile.string();
    request.interval = when == "weekly" ? UpdateInterval::Weekly : UpdateInterval::Daily;
    // Without --at, hour and minute keep the values the ScheduleRequest starts with.
    if (commandLine.scheduleAt && !ParseTimeOfDay(*commandLine.scheduleAt, request.hour, request.minute)) {
        std::fprintf(stderr, "vorrabine: --at takes a time of day as HH:MM\n");
        return ExitUsage;
    }
    const ScheduleOutcome outcome = ScheduleUpdate(request);
    if (!outcome.ok) {
        std::fprintf(stderr, "vorrabine: %s\n", outcome.message.c_str());
        return ExitAborted;
    }
    // Unit files that were written but that no systemd instance took still count as a failure. The
    // message says what to do instead.
    if (!outcome.activated) {
        std::fprintf(stderr, "vorrabine: %s\n", outcome.message.c_str());
        return ExitAborted;
    }
    std::printf("%s updates run %s (%s) by systemd.\n", profile.c_str(), when.c_str(), CalendarOf(request).c_str());
    return ExitComplete;
}

} // namespace vorrabine
