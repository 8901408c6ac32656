#include "crawl/output_file.h"
#include "crawl/save_folder_memory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using Presence = SaveFolderMemory::Presence;

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A folder missing when first looked at holds what the crawl makes in it and nothing else:
// files saved, closed empty or thrown away, across two folders and both ways of removing.
TEST(SaveFolderMemory, AFolderThatWasMissingHoldsOnlyWhatTheCrawlMade)
{
    TempDir dir;
    SaveFolderMemory folders;
    const fs::path folder = dir.path() / "site" / "sub";
    const std::string kept = (folder / "kept.html").string();
    const std::string empty = (folder / "empty.html").string();
    const std::string dropped = (dir.path() / "site" / "dropped.bin").string();
    for (const std::string& path : {kept, empty, dropped})
        EXPECT_EQ(folders.presence(path), Presence::Absent) << path;

    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(kept, error, &folders)) << error;
    EXPECT_TRUE(fs::is_directory(folder)) << "the folders on the way are made";
    EXPECT_EQ(file.size(), 0u);
    ASSERT_TRUE(file.write("page", 4));
    file.close(std::nullopt);
    EXPECT_EQ(readFile(kept), "page");

    ASSERT_TRUE(file.open(empty, error, &folders)) << error;
    EXPECT_EQ(folders.presence(empty), Presence::Present) << "while it is written";
    file.close(std::nullopt);
    ASSERT_TRUE(file.open(dropped, error, &folders)) << error;
    ASSERT_TRUE(file.write("part", 4));
    file.discard();

    EXPECT_EQ(folders.presence(kept), Presence::Present);
    for (const std::string& path : {empty, dropped}) {
        EXPECT_EQ(folders.presence(path), Presence::Absent) << path;
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_EQ(folders.presence((folder / "other.html").string()), Presence::Absent);
    EXPECT_EQ(folders.foldersLookedAt(), 2u) << "each folder is looked at once";

    // A new crawl asks the disk again: the folder is there now, with what it holds.
    folders.clear();
    EXPECT_EQ(folders.presence(kept), Presence::Unknown);
    EXPECT_EQ(folders.foldersLookedAt(), 1u);
}

// A folder that was there holds copies of earlier crawls: only the disk knows them until
// the crawl opens one, and opening one through the memory keeps its bytes.
TEST(SaveFolderMemory, AFolderThatWasThereIsLeftToTheDisk)
{
    TempDir dir;
    const fs::path old = dir.path() / "old.html";
    writeText(old, "earlier copy");
    SaveFolderMemory folders;
    EXPECT_EQ(folders.presence(old.string()), Presence::Unknown);
    EXPECT_EQ(folders.presence((dir.path() / "new.html").string()), Presence::Unknown);

    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(old.string(), error, &folders)) << error;
    EXPECT_EQ(file.size(), 12u);
    file.close(std::nullopt);
    EXPECT_EQ(readFile(old), "earlier copy");
    EXPECT_EQ(folders.presence(old.string()), Presence::Present) << "opened by this crawl";
    EXPECT_EQ(folders.presence((dir.path() / "new.html").string()), Presence::Unknown);

    // An empty file is removed when it is closed: it is no longer known to be there.
    ASSERT_TRUE(file.open((dir.path() / "empty.html").string(), error, &folders)) << error;
    file.close(std::nullopt);
    EXPECT_FALSE(fs::exists(dir.path() / "empty.html"));
    EXPECT_EQ(folders.presence((dir.path() / "empty.html").string()), Presence::Unknown);
}

// Something else made the file after the memory said it was missing: it is opened as it
// is, not emptied, and not made a second time.
TEST(SaveFolderMemory, AFileMadeBehindItsBackIsOpenedAsItIs)
{
    TempDir dir;
    SaveFolderMemory folders;
    const fs::path path = dir.path() / "late" / "page.html";
    ASSERT_EQ(folders.presence(path.string()), Presence::Absent);
    fs::create_directories(path.parent_path());
    writeText(path, "made elsewhere");

    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path.string(), error, &folders)) << error;
    EXPECT_EQ(file.size(), 14u);
    file.close(std::nullopt);
    EXPECT_EQ(readFile(path), "made elsewhere");
    EXPECT_EQ(folders.presence(path.string()), Presence::Present);
}

// A folder that cannot be made (a file stands at its name) fails the open with the reason.
TEST(SaveFolderMemory, AFolderThatCannotBeMadeSaysWhy)
{
    TempDir dir;
    writeText(dir.path() / "plain", "a file, not a folder");
    SaveFolderMemory folders;
    const std::string path = (dir.path() / "plain" / "sub" / "page.html").string();
    EXPECT_EQ(folders.presence(path), Presence::Absent);
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.open(path, error, &folders));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(file.failure(), 0);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(folders.presence(path), Presence::Absent);
}

} // namespace
} // namespace vorrabine::test
