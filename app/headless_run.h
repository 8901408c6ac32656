#pragma once

#include "app/command_line.h"
#include "app/exit_codes.h"

namespace vorrabine {

// A download without any window, in this process whether or not another instance runs:
// the stored settings, the given URL, profile or batch file, every log entry on standard
// error (and a progress line when that is a terminal).
// Ctrl-C stops the crawl, a second one aborts its transfers. Returns the exit code of the
// crawl's result (see exit_codes.h), ExitAborted when nothing started, ExitUsage without a
// file or URL.
int RunHeadless(const CommandLine& commandLine);

} // namespace vorrabine
