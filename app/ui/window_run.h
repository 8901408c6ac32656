#pragma once

#include "app/command_line.h"

namespace vorrabine {

// The program with its main window: start-up, the window, the event loop. The exit
// status of the program.
int RunWindow(int& argc, char** argv, const CommandLine& commandLine);

} // namespace vorrabine
