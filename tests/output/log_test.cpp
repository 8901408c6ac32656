/*
 * Exercises the process-wide log. Log() puts each entry on LogQueue, which keeps only the newest
 * MaxEntries and calls any listener; while a file is open, it also appends the entry there after a
 * time stamp. Entries flagged as information are dropped from both while ShowInfoEntries is off.
 * Empty entries reach the queue but not the file. OpenLogFile appends to an existing file and
 * closes any file already open; on failure it leaves none open and queues an error entry.
 */
#include "output/log.h"
#include "output/log_file.h"
#include "output/log_queue.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using test::readFile;
using test::TempDir;

// The log is process-wide: every case starts and ends with an empty queue, no file, no
// listener and information entries on, as at program start.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Runs in both SetUp and TearDown because the log outlives each case, so even a case that
    // fails part way leaves nothing behind for the next.
    static void reset()
    {
        CloseLogFile();
        LogQueue::instance().setListener({});
        LogQueue::instance().takeAll();
        SetShowInfoEntries(true);
    }

    static std::vector<std::string> drain() { return LogQueue::instance().takeAll(); }

    // Whether `line` starts with a time stamp as the C locale writes it,
    // "mm/dd/yy HH:MM:SS: ".
    static bool stamped(std::string_view line)
    {
        // 'N' marks a position that must be a digit, twelve in all; every other character must
        // match exactly.
        constexpr std::string_view Mask = "NN/NN/NN NN:NN:NN: ";
        if (line.size() < Mask.size())
            return false;
        for (std::size_t i = 0; i < Mask.size(); ++i) {
            const bool digit = line[i] >= '0' && line[i] <= '9';
            if (Mask[i] == 'N' ? !digit : line[i] != Mask[i])
                return false;
        }
        return true;
    }
    // Equals Mask.size(): 8 for the date, 1 space, 8 for the time and 2 for ": ".
    static constexpr std::size_t StampLength = 19;

    // The texts of the file's lines, time stamps checked and removed.
    static std::vector<std::string> fileTexts(const std::filesystem::path& path)
    {
        std::vector<std::string> texts;
        std::istringstream in(readFile(path));
        for (std::string line; std::getline(in, line);)
            texts.push_back(stamped(line) ? line.substr(StampLength) : "<unstamped> " + line);
        return texts;
    }

    TempDir m_dir;
};

TEST_F(LogTest, InformationEntriesFollowTheSwitchInViewAndFile)
{
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));

    EXPECT_TRUE(ShowInfoEntries()); // on until the settings say otherwise
    Log("File submitted to GetRight (a.zip)", true);
    SetShowInfoEntries(false);
    EXPECT_FALSE(ShowInfoEntries());
    // While the switch is off, the information entry is dropped from queue and file, but the
    // unflagged error entry is still logged.
    Log("File submitted to GetRight (b.zip)", true);
    Log("Error connecting to example.com - timeout");
    SetShowInfoEntries(true);
    Log("File submitted to GetRight (c.zip)", true);
    CloseLogFile();

    const std::vector<std::string> expected = {
        "File submitted to GetRight (a.zip)",
        "Error connecting to example.com - timeout",
        "File submitted to GetRight (c.zip)",
    };
    EXPECT_EQ(drain(), expected);
    EXPECT_EQ(fileTexts(path), expected);
}

TEST_F(LogTest, QueueKeepsTheNewest250WhileTheFileKeepsAll)
{
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));
    for (int i = 0; i < 300; ++i)
        Log("entry " + std::to_string(i));
    CloseLogFile();

    // 300 entries into a queue of MaxEntries (250) drop the oldest 50, so the queue starts at
    // entry 50.
    EXPECT_EQ(LogQueue::instance().size(), LogQueue::MaxEntries);
    const auto shown = drain();
    ASSERT_EQ(shown.size(), 250u);
    EXPECT_EQ(shown.front(), "entry 50");
    EXPECT_EQ(shown.back(), "entry 299");

    const auto written = fileTexts(path);
    ASSERT_EQ(written.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(written[i], "entry " + std::to_string(i));
}

TEST_F(LogTest, TakeRemovesFromTheHeadInOrder)
{
    for (const char* text : {"a", "b", "c", "d"})
        Log(text);
    // take(3) returns the three oldest; take(10) with two left returns both, and on an empty queue
    // it returns an empty list.
    EXPECT_EQ(LogQueue::instance().take(3), (std::vector<std::string>{"a", "b", "c"}));
    Log("e");
    EXPECT_EQ(LogQueue::instance().take(10), (std::vector<std::string>{"d", "e"}));
    EXPECT_TRUE(LogQueue::instance().take(10).empty());
}

TEST_F(LogTest, EmptyEntryIsQueuedButNotWritten)
{
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));
    Log("before");
    Log("");
    Log("after");
    CloseLogFile();

    EXPECT_EQ(drain(), (std::vector<std::string>{"before", "", "after"}));
    EXPECT_EQ(fileTexts(path), (std::vector<std::string>{"before", "after"}));
}

TEST_F(LogTest, TabsAndLineBreaksReachTheFileUnchanged)
{
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));
    Log("col1\tcol2\nsecond line\r\nthird");
    CloseLogFile();

    EXPECT_EQ(drain(), (std::vector<std::string>{"col1\tcol2\nsecond line\r\nthird"}));
    const std::string content = readFile(path);
    // One stamp starts the content, followed by the text with its tab and breaks as given, ended
    // by a single newline.
    ASSERT_TRUE(stamped(content)) << content;
    EXPECT_EQ(content.substr(StampLength), "col1\tcol2\nsecond line\r\nthird\n");
}

TEST_F(LogTest, FileIsAppendedToAcrossOpens)
{
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));
    Log("first run");
    CloseLogFile();
    ASSERT_TRUE(OpenLogFile(path.string()));
    EXPECT_TRUE(IsLogFileOpen());
    Log("second run");
    CloseLogFile();
    EXPECT_FALSE(IsLogFileOpen());
    Log("after close"); // view only

    EXPECT_EQ(fileTexts(path), (std::vector<std::string>{"first run", "second run"}));
}

TEST_F(LogTest, OpeningAnotherFileClosesTheFirst)
{
    const auto first = m_dir.path() / "first.log";
    const auto second = m_dir.path() / "second.log";
    ASSERT_TRUE(OpenLogFile(first.string()));
    Log("one");
    ASSERT_TRUE(OpenLogFile(second.string()));
    Log("two");
    CloseLogFile();

    EXPECT_EQ(fileTexts(first), (std::vector<std::string>{"one"}));
    EXPECT_EQ(fileTexts(second), (std::vector<std::string>{"two"}));
}

TEST_F(LogTest, LinesAreOnDiskBeforeTheFileIsClosed)
{
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));
    Log("survives a crash");
    // Read while the file is still open, so each line must be flushed when logged; TearDown closes
    // the file.
    EXPECT_EQ(fileTexts(path), (std::vector<std::string>{"survives a crash"}));
}

TEST_F(LogTest, FileInAMissingFolderFailsWithAMessage)
{
    const auto path = m_dir.path() / "missing" / "vorrabine.log";
    EXPECT_FALSE(OpenLogFile(path.string()));
    EXPECT_FALSE(IsLogFileOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
    // The only queued entry is the error naming the path.
    EXPECT_EQ(drain(), (std::vector<std::string>{"Error - unable to open logfile (" + path.string() + ")"}));
}

TEST_F(LogTest, FailedOpenLeavesThePreviousFileClosed)
{
    const auto good = m_dir.path() / "good.log";
    ASSERT_TRUE(OpenLogFile(good.string()));
    // Opening a folder fails after the good file has been closed, so "nowhere" reaches no file.
    EXPECT_FALSE(OpenLogFile(m_dir.str())); // a folder is no log file
    EXPECT_FALSE(IsLogFileOpen());
    Log("nowhere");
    EXPECT_TRUE(fileTexts(good).empty());
}

TEST_F(LogTest, ListenerSeesEveryQueuedEntry)
{
    std::vector<std::string> heard;
    // The listener captures heard by reference, so it is replaced with an empty function before
    // heard goes out of scope.
    LogQueue::instance().setListener([&heard](std::string_view text) { heard.emplace_back(text); });
    Log("standard");
    Log("");
    SetShowInfoEntries(false);
    Log("dropped", true);
    LogQueue::instance().setListener({});
    Log("unheard");

    // The empty entry is heard and the dropped information entry is not; once the listener is an
    // empty function, nothing is heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"standard", ""}));
}

TEST_F(LogTest, ConcurrentWritersLoseNoFileLineAndTearNone)
{
    constexpr int Writers = 4;
    constexpr int LinesEach = 400;
    const auto path = m_dir.path() / "vorrabine.log";
    ASSERT_TRUE(OpenLogFile(path.string()));

    std::atomic<bool> writing{true};
    std::vector<std::string> drained;
    std::thread drainer([&] {
        while (writing.load()) {
            // Asks for whatever size() reports; entries added between the two calls are left for
            // the next pass.
            auto batch = LogQueue::instance().take(LogQueue::instance().size());
            drained.insert(drained.end(), batch.begin(), batch.end());
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([w] {
            for (int i = 0; i < LinesEach; ++i)
                Log("writer " + std::to_string(w) + " line " + std::to_string(i) + " " + std::string(200, 'x'));
        });
    }
    for (auto& t : writers)
        t.join();
    // Cleared only after every writer has joined, so the final drain below collects whatever the
    // drainer left in the queue.
    writing = false;
    drainer.join();
    CloseLogFile();
    auto rest = drain();
    drained.insert(drained.end(), rest.begin(), rest.end());

    // Every line whole and present once, each writer's lines in the order it wrote them.
    const std::string padding(200, 'x');
    const auto checkOrder = [&](const std::vector<std::string>& texts, bool complete) {
        std::map<int, int> next;
        for (const std::string& text : texts) {
            int writer = -1;
            int line = -1;
            int consumed = 0;
            // %n stores how many characters were read and is not counted in the sscanf result, so
            // 2 means both numbers parsed and consumed marks where the 200-character padding
            // starts.
            ASSERT_EQ(std::sscanf(text.c_str(), "writer %d line %d %n", &writer, &line, &consumed), 2)
                << text.substr(0, 60);
            ASSERT_EQ(text.substr(static_cast<std::size_t>(consumed)), padding) << text.substr(0, 60);
            ASSERT_TRUE(writer >= 0 && writer < Writers) << text.substr(0, 60);
            if (complete)
                EXPECT_EQ(line, next[writer]) << "writer " << writer;
            else
                EXPECT_GE(line, next[writer]) << "writer " << writer;
            next[writer] = line + 1;
        }
        if (complete) {
            // Each writer's next expected line must reach LinesEach (400), so none of its last
            // lines is missing.
            for (int w = 0; w < Writers; ++w)
                EXPECT_EQ(next[w], LinesEach) << "writer " << w;
        }
    };
    const auto written = fileTexts(path);
    EXPECT_EQ(written.size(), static_cast<std::size_t>(Writers * LinesEach));
    checkOrder(written, true);
    // The view may have lost entries while the drainer lagged, but never reorders them.
    checkOrder(drained, false);
}

} // namespace
} // namespace vorrabine
