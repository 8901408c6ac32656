/*
 * Tests ParseBatchText, which turns a file's text into entries, and BatchList, which reads files
 * into an ordered list and hands entries out one at a time. The cases fix the text rules. Leading
 * blanks and tabs are stripped and blank lines skipped. A control character at the start of a line
 * ends the list. A NUL byte or invalid UTF-8 anywhere makes the whole file give nothing. The
 * BatchList tests cover appending, a size limit, stopping and restarting.
 */
#include "app/batch_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrabine {
namespace {

using Entries = std::vector<std::string>;

TEST(BatchFileTest, ParsesLinesAsTheFileFormatSays)
{
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    // Cases holding NUL bytes use the (pointer, length) string constructor, since a plain literal
    // would end at the first NUL. The length counts every byte: 37 for the case with a NUL after
    // two 18-byte lines.
    const Case cases[] = {
        {"leading blanks, empty line",
         "  http://a.example/\n\nhttp://b.example/\n",
         {"http://a.example/", "http://b.example/"}},
        {"trailing blanks stay, tabs stripped", "\t http://a.example/  \n", {"http://a.example/  "}},
        {"CR LF line ends",
         "http://a.example/\r\n\r\nhttp://b.example/\r\n",
         {"http://a.example/", "http://b.example/"}},
        {"last line without line end",
         "http://a.example/\nhttp://b.example/",
         {"http://a.example/", "http://b.example/"}},
        {"blank-only lines are empty", "   \n\t\nhttp://a.example/\n", {"http://a.example/"}},
        {"control character ends the list",
         "http://a.example/\nhttp://b.example/\n\x01http://c.example/\nhttp://d.example/\n",
         {"http://a.example/", "http://b.example/"}},
        {"control character after blanks",
         "http://a.example/\n   \x1Bjunk\nhttp://b.example/\n",
         {"http://a.example/"}},
        {"end-of-file mark", "http://a.example/\n\x1A\n", {"http://a.example/"}},
        {"control character inside a line stays", "http://a.example/\x01x\n", {"http://a.example/\x01x"}},
        {"binary file", std::string("\x08\x00\x12http://a.example/", 20), {}},
        {"UTF-8 text is printable", "\xC3\x84rger/site.vorr\n", {"\xC3\x84rger/site.vorr"}},
        {"byte-order mark dropped",
         "\xEF\xBB\xBFhttp://a.example/\nhttp://b.example/\n",
         {"http://a.example/", "http://b.example/"}},
        {"byte-order mark only at the start",
         "http://a.example/\n\xEF\xBB\xBFx\n",
         {"http://a.example/", "\xEF\xBB\xBFx"}},
        {"PNG image", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20), {}},
        {"JPEG image", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\n\xFF\xDBhttp://a.example/\n", 34), {}},
        {"NUL after the first lines", std::string("http://a.example/\nhttp://b.example/\n\0", 37), {}},
        {"Latin-1 text is not UTF-8", "http://a.example/\n\xC4rger/site.vorr\n", {}},
        {"truncated UTF-8", "http://a.example/\xC3\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseBatchText(c.text), c.entries);
    }
}

class BatchListTest : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const auto path = m_dir.path() / name;
        test::writeFile(path, text);
        return path.string();
    }

    test::TempDir m_dir;
    BatchList m_batch;
};

TEST_F(BatchListTest, ReadingAFileTwiceListsEveryEntryTwice)
{
    const std::string path = write("jobs.txt", "  http://a.example/\n\nhttp://b.example/\n");
    // readFile returns how many entries it added, not the list's total.
    EXPECT_EQ(m_batch.readFile(path), 2u);
    EXPECT_EQ(m_batch.readFile(path), 2u);
    EXPECT_EQ(m_batch.entries(),
              (Entries{"http://a.example/", "http://b.example/", "http://a.example/", "http://b.example/"}));
}

TEST_F(BatchListTest, UnreadableOrEmptyFilesYieldNothing)
{
    EXPECT_EQ(m_batch.readFile(""), 0u);
    EXPECT_EQ(m_batch.readFile((m_dir.path() / "missing.txt").string()), 0u);
    // A directory path also gives 0.
    EXPECT_EQ(m_batch.readFile(m_dir.str()), 0u);
    EXPECT_EQ(m_batch.readFile(write("empty.txt", "\n\n  \n")), 0u);
    // Contains a NUL, so the whole file is rejected even though "hello" follows.
    EXPECT_EQ(m_batch.readFile(write("profile.vorr", std::string("\x08\x00\x05hello", 8))), 0u);
    EXPECT_EQ(m_batch.readFile(write("picture.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16))), 0u);
    EXPECT_EQ(m_batch.readFile(write("bom.txt", "\xEF\xBB\xBFhttp://a.example/\r\n")), 1u);
    EXPECT_EQ(m_batch.entries(), Entries{"http://a.example/"});
    // Assigning a new BatchList clears the entry from the BOM file before the size-limit check.
    m_batch = BatchList();

    std::string huge = "http://a.example/\n";
    // Everything after the URL line is printable 'x', so only the size, one byte over
    // kMaxBatchFileBytes, can make the file give nothing, valid first line included.
    huge.resize(kMaxBatchFileBytes + 1, 'x');
    EXPECT_EQ(m_batch.readFile(write("huge.txt", huge)), 0u);
    EXPECT_TRUE(m_batch.entries().empty());
}

TEST_F(BatchListTest, RunsEachEntryOnceThenStartsAgainAfterAReset)
{
    m_batch.append({"one", "two", "three"});
    EXPECT_EQ(m_batch.takeNextEntry(false), "one");
    // With a stop requested nothing is handed out and the position stays, so the next call still
    // gives "two".
    EXPECT_EQ(m_batch.takeNextEntry(true), std::nullopt) << "a requested stop ends the batch";
    EXPECT_EQ(m_batch.takeNextEntry(false), "two");
    EXPECT_EQ(m_batch.takeNextEntry(false), "three");
    EXPECT_EQ(m_batch.takeNextEntry(false), std::nullopt);
    // After all three are taken, nextEntry() is 3, the list's size.
    EXPECT_EQ(m_batch.nextEntry(), 3u);

    // resetPosition only rewinds: the entries remain, as the size check shows.
    m_batch.resetPosition();
    EXPECT_EQ(m_batch.entries().size(), 3u);
    EXPECT_EQ(m_batch.takeNextEntry(false), "one");
}

TEST_F(BatchListTest, ALaterFileIsAppendedBehindTheRunningBatch)
{
    m_batch.append({"one"});
    EXPECT_EQ(m_batch.takeNextEntry(false), "one");
    // Reading a file mid-run appends its entries after the current position, so the running batch
    // continues into them.
    EXPECT_EQ(m_batch.readFile(write("more.txt", "two\n")), 1u);
    EXPECT_EQ(m_batch.takeNextEntry(false), "two");
}

} // namespace
} // namespace vorrabine
