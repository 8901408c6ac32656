#pragma once

#include "crawl/crawl_result.h"

namespace vorrabine {

// Exit codes of a command-line run, so that a script can tell a good crawl from a failed one.
inline constexpr int ExitComplete = 0;    // "Download complete": every link saved or refused by a rule
inline constexpr int ExitAborted = 1;     // "Download aborted." (stopped, aborted, time limit), or nothing could start
inline constexpr int ExitUsage = 2;       // a bad command line, or no display without -q
inline constexpr int ExitRootFailed = 3;  // the start address itself could not be fetched
inline constexpr int ExitLinksFailed = 4; // some links failed
inline constexpr int ExitWriteFailed = 5; // a file could not be written in the save folder

constexpr int ExitCodeFor(CrawlResult result)
{
    switch (result) {
    case CrawlResult::Complete:
        return ExitComplete;
    case CrawlResult::LinksFailed:
        return ExitLinksFailed;
    case CrawlResult::Stopped:
        return ExitAborted;
    case CrawlResult::RootFailed:
        return ExitRootFailed;
    case CrawlResult::WriteFailed:
        return ExitWriteFailed;
    }
    return ExitAborted;
}

} // namespace vorrabine
