/*
 * Chooses a folder for this user's local sockets and creates it. A folder is accepted only if it
 * is a real directory owned by the effective user that group and others cannot write.
 */
#include "platform/private_folder.h"

#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {

bool IsPrivateFolder(const std::string& folder)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a directory is refused.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string PrivateSocketFolder()
{
    if (std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR"); runtime.starts_with('/') && IsPrivateFolder(runtime))
        return runtime;
    std::string temporary = "/tmp";
    if (std::string folder = EnvironmentValue("TMPDIR"); folder.starts_with('/'))
        temporary = std::move(folder);
    // With TMPDIR=/var/tmp// and user id 1000 this gives /var/tmp/vorrabine-1000.
    while (temporary.size() > 1 && temporary.back() == '/')
        temporary.pop_back();
    return temporary + "/vorrabine-" + std::to_string(::geteuid());
}

bool EnsurePrivateFolder(const std::string& folder)
{
    // A folder that already exists must still pass the same check.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(folder);
}

} // namespace vorrabine
