#pragma once

#include "app/command_line.h"
#include "app/exit_codes.h"

#include <string>

namespace vorrabine {

struct HeadlessOptions {
    // With a desktop session the single-instance rule holds: the file goes to a running
    // instance when there is one. Without, the run is on its own.
    bool displayAvailable = false;
    std::string socketPath; // empty: the per-user default
};

// A download without any window: the stored settings, the given URL, profile or batch
// file, every log entry on standard error (and a progress line when that is a terminal).
// Ctrl-C stops the crawl, a second one aborts its transfers. Returns ExitComplete after
// "Download complete", ExitAborted after "Download aborted." or when nothing started,
// ExitUsage without a file or URL.
int RunHeadless(const CommandLine& commandLine, const HeadlessOptions& options = {});

} // namespace vorrabine
