/*
 * Tests OutputFile, which opens a path and makes any missing folders on the way, takes writes of
 * any size, and reads and seeks over what has been written. On close it sets the modification
 * time, or removes the file if it is empty. Each test opens the file, writes or truncates, and
 * then closes or discards it. It then checks the bytes on disk with readFile. Other cases cover an
 * old file whose bytes stay readable until truncate, a hard-linked name written without touching
 * its twin, and an open that fails with a message.
 */
#include "crawl/output_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Writes the text as raw bytes; the temporary stream is closed when the statement ends, so the
// file is complete before the next line opens it.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Bodies arrive in blocks of every size: small ones are held back and written in large
// ones, large ones go straight through; either way reads, seeks and the size see every
// byte written so far.
TEST(OutputFile, BlocksOfEverySizeReadBackInOrder)
{
    TempDir dir;
    const fs::path path = dir.path() / "made" / "on the way" / "page.html";
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path.string(), error)) << error;
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
    EXPECT_EQ(file.size(), 0u);

    std::string expected;
    // The lengths mix tiny blocks with blocks of 64 KiB and more, so both the held-back path and
    // the pass-through path run; size() is checked after every write, not only after a flush.
    for (const std::size_t length : {1u, 4096u, 70000u, 3u, 65536u, 100u, 200000u, 7u}) {
        const std::string block(length, static_cast<char>('a' + length % 26));
        ASSERT_TRUE(file.write(block.data(), block.size()));
        expected += block;
        EXPECT_EQ(file.size(), expected.size());
    }
    std::string head(10, '\0');
    // The first ten bytes are one 'b' from the 1-byte block ('a' + 1 % 26) and then nine 'o' from
    // the 4096-byte block (4096 % 26 = 14), so both blocks must be readable even though one may
    // still be held back.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.read(head.data(), head.size()), head.size());
    EXPECT_EQ(head, expected.substr(0, 10));

    // Written over the middle, then on at the end.
    ASSERT_TRUE(file.seek(5));
    ASSERT_TRUE(file.write("XYZ", 3));
    expected.replace(5, 3, "XYZ");
    ASSERT_TRUE(file.seekToEnd());
    ASSERT_TRUE(file.write("end", 3));
    expected += "end";
    EXPECT_EQ(file.size(), expected.size());

    // close() gets a time point of 1'600'000'000 seconds, and stat must report exactly that many
    // seconds as the modification time.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    file.close(when);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(path), expected);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
}

TEST(OutputFile, AnOldCopyIsKeptUntilEmptiedAndAnEmptyFileIsRemoved)
{
    TempDir dir;
    const fs::path path = dir.path() / "old.css";
    writeText(path, "old copy");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(path.string(), error)) << error;
    EXPECT_EQ(file.size(), 8u);
    std::string text(20, '\0');
    // read returns how many bytes it gave, so the 20-byte buffer shrinks to the 8 bytes of the old
    // copy.
    text.resize(file.read(text.data(), text.size()));
    EXPECT_EQ(text, "old copy");
    EXPECT_EQ(file.read(text.data(), text.size()), 0u) << "at the end";

    ASSERT_TRUE(file.write("held back", 9));
    // The truncate drops both the old copy and the "held back" bytes not yet on disk, so only
    // "new" reaches the file.
    ASSERT_TRUE(file.truncate());
    EXPECT_EQ(file.size(), 0u);
    ASSERT_TRUE(file.write("new", 3));
    file.close(std::nullopt);
    EXPECT_EQ(readFile(path), "new") << "neither the old copy nor the bytes held back before emptying";

    ASSERT_TRUE(file.open(path.string(), error));
    ASSERT_TRUE(file.truncate());
    file.close(std::nullopt);
    EXPECT_FALSE(fs::exists(path)) << "a file closed empty is no copy";

    ASSERT_TRUE(file.open(path.string(), error));
    ASSERT_TRUE(file.write("part", 4));
    // The previous close removed the file, so this open makes it afresh, and discard removes it
    // again even though bytes were written.
    file.discard();
    EXPECT_FALSE(fs::exists(path));
}

TEST(OutputFile, ANameSharingItsFileWithAnotherIsWrittenAlone)
{
    TempDir dir;
    const fs::path first = dir.path() / "a.html";
    const fs::path second = dir.path() / "b.html";
    writeText(first, "shared bytes");
    // Both names now share one file holding 12 bytes; writing through the second name must leave
    // the bytes seen through the first unchanged.
    fs::create_hard_link(first, second);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(second.string(), error)) << error;
    EXPECT_EQ(file.size(), 12u);
    ASSERT_TRUE(file.seekToEnd());
    ASSERT_TRUE(file.write(" and more", 9));
    file.close(std::nullopt);
    EXPECT_EQ(readFile(first), "shared bytes");
    EXPECT_EQ(readFile(second), "shared bytes and more");
}

TEST(OutputFile, AFileThatCannotBeMadeSaysWhy)
{
    TempDir dir;
    writeText(dir.path() / "plain", "a file, not a folder");
    OutputFile file;
    std::string error;
    // The parent "plain" is a regular file, so no folder can be made under it; open fails with a
    // message, and a later write on the unopened file returns false.
    EXPECT_FALSE(file.open((dir.path() / "plain" / "page.html").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.write("x", 1));
}

} // namespace
} // namespace vorrabine::test
