#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// The optional log file: every non-empty entry, stamped with the local date and time,
// appended as one line ("06/01/24 14:03:07: Download complete"). At most one is open.

// Opens `path` for appending (created when missing), closing any file open before.
// On failure logs "Error - unable to open logfile (<path>)" and leaves no file open.
// Called on the user-interface thread.
[[nodiscard]] bool OpenLogFile(const std::string& path);

// Flushes and closes the open file; nothing happens when none is open.
void CloseLogFile();

bool IsLogFileOpen();

// Writes one stamped line for `text` when a file is open. Log calls it; lines from
// different threads never interleave.
void WriteLogFileLine(std::string_view text);

} // namespace vorrabine
