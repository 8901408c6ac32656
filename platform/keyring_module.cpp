#include "platform/keyring_client.h"
#include "platform/program_folder.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

KeyringEntry load()
{
    // Only the program's own folders: never the working folder or a path from outside.
    const std::string own = ProgramFolder();
    if (own.empty())
        return nullptr;
    const fs::path folder(own);
    std::error_code error;
    for (const fs::path& candidate :
         {folder / KeyringModuleName, folder / ".." / VORRABINE_MODULE_DIR / KeyringModuleName}) {
        if (!fs::is_regular_file(candidate, error))
            continue;
        // Kept loaded for the life of the process: clients made by it may live as long.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        if (void* entry = dlsym(module, KeyringEntryName))
            return reinterpret_cast<KeyringEntry>(entry);
        dlclose(module);
    }
    return nullptr;
}

} // namespace

KeyringEntry KeyringModuleEntry()
{
    static const KeyringEntry entry = load();
    return entry;
}

} // namespace vorrabine
