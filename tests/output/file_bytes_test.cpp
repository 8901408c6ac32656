/*
 * Tests the capped file reader and the atomic file writer. Both are tried against regular files,
 * folders, missing paths, a named pipe and a symbolic link, each inside a fresh temporary folder.
 */
#include "output/file_bytes.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

TEST(FileBytesTest, ReadsRegularFilesUpToTheCap)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "data";
    test::writeFile(file, std::string(100, 'x'));
    EXPECT_EQ(ReadFileCapped(file.string(), 100), std::string(100, 'x'));
    // The cap is inclusive: a 100-byte file fits a cap of 100, while a cap of 99 gives nothing
    // rather than a cut copy.
    EXPECT_EQ(ReadFileCapped(file.string(), 99), std::nullopt);
    EXPECT_EQ(ReadFileCapped(dir.str(), 1000), std::nullopt);
    EXPECT_EQ(ReadFileCapped((dir.path() / "missing").string(), 1000), std::nullopt);

    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileCapped(fifo.string(), 1000), std::nullopt) << "a pipe is neither read nor waited for";
}

TEST(FileBytesTest, WritesByReplacingAndNeverThroughALink)
{
    test::TempDir dir;
    const fs::path victim = dir.path() / "victim";
    test::writeFile(victim, "keep");
    const fs::path file = dir.path() / "out";
    fs::create_symlink(victim, file);

    // The link itself is replaced by a new regular file, so the file it pointed to keeps its
    // bytes.
    ASSERT_TRUE(WriteFileAtomically(file.string(), "new"));
    EXPECT_EQ(test::readFile(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(test::readFile(file), "new");
    // Exactly two entries remain, victim and out, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    EXPECT_FALSE(WriteFileAtomically((dir.path() / "missing" / "x").string(), "x"));
    // Writing fails when the parent folder is missing, and when the path ends in a slash and so
    // names no file.
    EXPECT_FALSE(WriteFileAtomically(dir.str() + "/", "x"));
}

} // namespace
} // namespace vorrabine
