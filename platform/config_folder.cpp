/*
 * Works out from the environment where the settings folder lies and creates that folder on demand,
 * readable only by its owner. ConfigFolder only builds the path; EnsureConfigFolder touches the
 * disk.
 */
#include "platform/config_folder.h"

#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr const char* VendorFolder = "Tallmoor";
constexpr mode_t PrivateFolderMode = 0700;

std::string homeFolder()
{
    // Without a home folder the path still starts at "/".
    std::string home = HomeFolder();
    return home.empty() ? "/tmp" : home;
}

} // namespace

std::string ConfigFolder()
{
    // This variable is taken as it stands, even when relative; only XDG_CONFIG_HOME is checked for
    // a leading "/".
    std::string base = EnvironmentValue("VORRABINE_CONFIG_HOME");
    // XDG says a relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (base.empty()) {
        base = EnvironmentValue("XDG_CONFIG_HOME");
        if (!base.empty() && base.front() != '/')
            base.clear();
    }
    if (base.empty())
        base = homeFolder() + "/.config";
    // Trailing slashes are dropped, a lone "/" kept: "/cfg//" gives "/cfg/Tallmoor".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + VendorFolder;
}

bool EnsureConfigFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path(folder);
    if (std::filesystem::is_directory(path, error))
        return true;
    // Parents get the default mode, and errors here are not checked: mkdir and the final test
    // decide.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    // EEXIST is accepted in case the folder appears in between; the final test refuses a file of
    // that name.
    if (mkdir(folder.c_str(), PrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    return std::filesystem::is_directory(path, error);
}

} // namespace vorrabine
