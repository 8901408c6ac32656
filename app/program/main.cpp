#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/ui/window_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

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
    const bool display = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    if (commandLine.commandLineMode) {
        HeadlessOptions options;
        options.displayAvailable = display;
        // The single-instance socket of a desktop session needs the application object;
        // a run without a display creates none and stays small.
        std::optional<QCoreApplication> application;
        if (display)
            application.emplace(argc, argv);
        return RunHeadless(commandLine, options);
    }
    if (!display) {
        std::fprintf(stderr, "vorrabine: no display found; use -q to download without a window\n");
        return ExitUsage;
    }
    return RunWindow(argc, argv, commandLine);
}
