#pragma once

#include "app/command_line.h"

namespace vorrabine {

// Exit codes of a command-line run.
inline constexpr int ExitComplete = 0;
inline constexpr int ExitAborted = 1;
inline constexpr int ExitUsage = 2;

// A download without any window: the stored settings, the given URL, profile or batch
// file, every log entry on standard error (and a progress line when that is a terminal).
// Returns ExitComplete after "Download complete", ExitAborted after "Download aborted.".
int RunHeadless(const CommandLine& commandLine);

} // namespace vorrabine
