#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/program/window_handoff.h"
#include "app/schedule_command.h"
#include "platform/environment.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool isSet(const char* name)
{
    return !vorrabine::EnvironmentValue(name).empty();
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
    if (commandLine.schedule)
        return RunScheduleCommand(commandLine);
    if (commandLine.commandLineMode) {
        // Display or not, a command-line run crawls on its own and without a window. It
        // needs no application object (a megabyte of memory); the log's date and time
        // follow the user's locale.
        std::setlocale(LC_ALL, ""); // NOLINT(concurrency-mt-unsafe): no other thread runs yet
        return RunHeadless(commandLine);
    }
    const bool display = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    if (!display) {
        std::fprintf(stderr, "vorrabine: no display found; use -q to download without a window\n");
        return ExitUsage;
    }
    return HandOverToWindow(argv);
}
