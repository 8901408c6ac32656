#include "app/program/window_handoff.h"

#include "app/exit_codes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr const char* WindowProgram = "vorrabine-window";

// This program's own file as the system knows it, never a name looked up in PATH.
std::string OwnFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

int HandOverToWindow(char** argv)
{
    const std::string folder = OwnFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "vorrabine: cannot find the program's own folder\n");
        return ExitAborted;
    }
    const std::string program = folder + WindowProgram;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "vorrabine: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return ExitAborted;
}

} // namespace vorrabine
