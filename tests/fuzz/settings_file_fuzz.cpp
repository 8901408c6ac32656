#include "platform/registry_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The settings file may have been edited by hand or damaged: whatever it holds, reading,
// listing and writing it back must work.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vorrabine::Hive;
    using vorrabine::RegistryStore;
    static const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("vorrabine-settings-fuzz-" + std::to_string(getpid()));
    // A new folder for every input, so that nothing cached from the last one answers.
    static unsigned run = 0;
    const std::filesystem::path folder = base / std::to_string(run++);
    setenv("VORRABINE_CONFIG_HOME", folder.c_str(), 1);
    const std::filesystem::path file = RegistryStore::hiveFilePath(Hive::CurrentUser);
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RegistryStore store;
    for (const char* section : {"General", "URL History", "Saved Filters", ""})
        for (const vorrabine::RegistryValue& value : store.listValues(section))
            (void)store.readText(section, value.name);
    (void)store.readNumber("General", "Threads", 2);
    (void)store.writeText("General", "Fuzz", "value");
    (void)store.deleteSection("URL History");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
