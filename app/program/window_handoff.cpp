/*
 * Replaces this process with the window program found in the program's own folder, passing argv
 * unchanged; execv returns only when the start failed, and that failure becomes the exit status.
 */
#include "app/program/window_handoff.h"

#include "app/exit_codes.h"
#include "platform/error_text.h"
#include "platform/program_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr const char* WindowProgram = "vorrabine-window";

} // namespace

int HandOverToWindow(char** argv)
{
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "vorrabine: cannot find the program's own folder\n");
        return ExitAborted;
    }
    const std::string program = folder + "/" + WindowProgram;
    ::execv(program.c_str(), argv);
    // The arguments are evaluated before fprintf writes anything, so errno still holds the failure
    // that execv left.
    std::fprintf(stderr, "vorrabine: cannot start %s: %s\n", program.c_str(), ErrorText(errno).c_str());
    return ExitAborted;
}

} // namespace vorrabine
