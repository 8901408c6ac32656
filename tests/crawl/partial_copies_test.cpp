/*
 * Tests the journal of partial copies: "+path<TAB>version" records a copy begun, and "-path"
 * records one ended. ReadPartialJournal folds these lines into a map of the paths still partial.
 * PartialCopies appends a line on each begin and end. At load it rewrites the journal to hold only
 * what is still partial, and it removes the journal when nothing is.
 */
#include "crawl/partial_copies.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorrabine::test {
namespace {

using Partial = std::map<std::string, std::string, std::less<>>;

TEST(PartialCopies, TheLastLineOfAPathWinsAndLinesOutsideTheFolderAreIgnored)
{
    struct Case {
        std::string text;
        Partial partial;
    };
    // Dropped are lines without a leading "+" or "-", an empty path, a carriage return anywhere,
    // and paths that are absolute, climb out through "..", or hold "./"; a last line without its
    // newline still counts, and a missing tab gives an empty version.
    const Case cases[] = {
        {"+h/a.bin\tv1\n+h/b.bin\t\n", {{"h/a.bin", "v1"}, {"h/b.bin", ""}}},
        {"+h/a.bin\tv1\n-h/a.bin\n", {}},
        {"-h/a.bin\n+h/a.bin\tv2\n+h/a.bin\tv3\n", {{"h/a.bin", "v3"}}},
        {"+../up.bin\tv\n+/etc/passwd\tv\n+h/../../x\tv\n+./a\tv\n", {}},
        {"h/a.bin\tv\n*h/b.bin\tv\n+\n+h/c.bin\tv\r\n+h/d\r.bin\tv\n", {}},
        {"+h/a.bin", {{"h/a.bin", ""}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadPartialJournal(c.text), c.partial) << c.text;
}

// Each start leaves only what is still partial; a journal with nothing partial is removed.
TEST(PartialCopies, TheJournalIsKeptShortAndReadByTheNextRun)
{
    TempDir folder;
    const std::string root = folder.str();
    const std::string journal = root + "/" + std::string(PartialCopies::FileName);
    {
        PartialCopies first;
        first.load(root);
        first.begin(root + "/h/a.bin", "v1");
        first.begin(root + "/h/b.bin", "v2");
        first.end(root + "/h/a.bin");
        // A path outside the root writes no line, as the expected journal text below shows.
        first.begin(root + "/../outside.bin", "v");
        EXPECT_EQ(readFile(journal), "+h/a.bin\tv1\n+h/b.bin\tv2\n-h/a.bin\n");
    }
    PartialCopies second;
    second.load(root);
    // Loading rewrote the journal: a.bin's begin and end cancelled out, and only b.bin remains.
    EXPECT_EQ(readFile(journal), "+h/b.bin\tv2\n");
    EXPECT_FALSE(second.versionOf(root + "/h/a.bin"));
    ASSERT_TRUE(second.versionOf(root + "/h/b.bin"));
    EXPECT_EQ(*second.versionOf(root + "/h/b.bin"), "v2");
    second.end(root + "/h/b.bin");

    PartialCopies third;
    third.load(root);
    // The second run ended b.bin, so the third load finds nothing partial and removes the journal.
    EXPECT_FALSE(std::filesystem::exists(journal));
}

} // namespace
} // namespace vorrabine::test
