/*
 * Reads the program's path from the /proc/self/exe link and cuts it at the last slash.
 */
#include "platform/program_folder.h"

#include <unistd.h>

namespace vorrabine {

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // A result that fills the whole buffer may be cut short, so it is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace vorrabine
