#pragma once

namespace vorrabine {

// Exit codes of a command-line run.
inline constexpr int ExitComplete = 0; // "Download complete"
inline constexpr int ExitAborted = 1;  // "Download aborted.", or nothing could start
inline constexpr int ExitUsage = 2;    // a bad command line, or no display without -q

} // namespace vorrabine
