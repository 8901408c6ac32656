#pragma once

namespace vorrabine {

class ApplicationStartup;
class CMainFrame;

// The Options command: the options dialog over the main window, its changes applied to
// the running application (settings saved, log file reopened).
void RunOptionsCommand(CMainFrame& frame, ApplicationStartup& application);

} // namespace vorrabine
