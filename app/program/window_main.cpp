#include "app/command_line.h"
#include "app/ui/window_run.h"

#include <string>
#include <vector>

// The program with its window, started by `vorrabine` for every run that is not a
// command-line run.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return vorrabine::RunWindow(argc, argv, vorrabine::ParseCommandLine(arguments));
}
