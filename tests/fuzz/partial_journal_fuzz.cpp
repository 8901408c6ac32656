// The journal of partial copies, as a hostile or damaged save folder may hold it: no
// crash, and no path read from it leaves the folder or breaks a line.
#include "crawl/partial_copies.h"

#include <cstdlib>
#include <filesystem>

using namespace vorrabine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [path, version] : ReadPartialJournal(text)) {
        if (path.empty() || path.front() == '/' || path.find_first_of("\t\r\n") != std::string::npos)
            std::abort();
        for (const std::filesystem::path& part : std::filesystem::path(path))
            if (part == ".." || part == ".")
                std::abort();
        if (version.find_first_of("\t\r\n") != std::string::npos)
            std::abort();
    }
    return 0;
}
