// A favourites folder is outside input (its shortcuts are anybody's files) and so is the
// title a favourite is named after. The bytes are split at the first NUL: before it the
// title of a favourite that is added, after it the content of a shortcut already there.
// The added favourite must land directly in the folder, and reading the folder must end
// with every item numbered in order.
#include "output/favourites.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("favourites_fuzz." + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string title(bytes.substr(0, split));
    const std::string content(split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1));

    const fs::path& folder = Folder();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        fs::remove_all(entry.path(), error);
    std::ofstream(folder / "given.url", std::ios::binary) << content;

    (void)vorrabine::AddFavourite(folder.string(), title, "http://example.com/");
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.path().parent_path() != folder || !entry.is_regular_file())
            std::abort();
    }
    const vorrabine::FavouritesList list = vorrabine::ReadFavourites(folder.string());
    int expected = vorrabine::FirstFavouriteCommand;
    for (const vorrabine::FavouriteEntry& entry : list.entries) {
        if (entry.folder || entry.command != expected++)
            std::abort();
    }
    if (list.urls.size() != list.entries.size())
        std::abort();
    return 0;
}
