#include "app/command_line.h"
#include "app/headless_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace vorrabine;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.showVersion) {
        std::printf("Vorrabine %s\n", VORRABINE_VERSION);
        return ExitComplete;
    }
    if (commandLine.showHelp) {
        std::printf("%s", CommandLineUsage().c_str());
        return ExitComplete;
    }
    if (commandLine.commandLineMode)
        return RunHeadless(commandLine);
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display) {
        std::fprintf(stderr, "vorrabine: no display found; use -q to download without a window\n");
        return ExitUsage;
    }
    std::fprintf(stderr, "vorrabine: the main window is not available in this build; use -q\n");
    return ExitUsage;
}
