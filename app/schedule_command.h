#pragma once

#include "app/command_line.h"

namespace vorrabine {

// "--schedule daily|weekly|off [--at HH:MM] PROFILE": registers or removes the systemd
// user timer that updates the profile's copy. The exit status: 0 done, 1 the unit files
// are written but no systemd user instance took them (the cron line to use instead is
// printed), 2 a bad command line.
int RunScheduleCommand(const CommandLine& commandLine);

// "03:00" as hour and minute; false for anything else.
bool ParseTimeOfDay(const std::string& text, int& hour, int& minute);

} // namespace vorrabine
