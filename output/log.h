#pragma once

#include <string_view>

namespace vorrabine {

// The one log sink, callable from any thread. An information entry (information =
// true) is dropped, for the view and the file alike, while information entries are
// switched off. Every other entry goes to the log queue and, when it is not empty, to
// the log file.
void Log(std::string_view text, bool information = false);

// Whether information entries are logged. True until the settings say otherwise, so
// that entries made during start-up before the settings are read get through.
void SetShowInfoEntries(bool show);
bool ShowInfoEntries();

} // namespace vorrabine
