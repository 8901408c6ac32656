/*
 * ThreadStatusTable keeps one status text per worker slot. takeChangedLines returns lines of the
 * form "n: text", from slot 0 up to the last slot with text, once per change. It returns
 * std::nullopt when nothing changed or no slot has text. A process-wide table with a slot stored
 * per thread lets SetThreadStatus write the caller's own line.
 */
#include "output/thread_status_table.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using Lines = std::vector<std::string>;

TEST(ThreadStatusTable, FourWorkersShowFourNumberedLines)
{
    ThreadStatusTable table;
    EXPECT_EQ(table.takeChangedLines(), std::nullopt);
    for (int slot = 0; slot < 4; ++slot)
        table.set(slot, "Downloading /page" + std::to_string(slot));
    EXPECT_EQ(
        table.takeChangedLines(),
        (Lines{"1: Downloading /page0", "2: Downloading /page1", "3: Downloading /page2", "4: Downloading /page3"}));
    // Copied once: nothing more until the next change.
    EXPECT_EQ(table.takeChangedLines(), std::nullopt);

    for (int slot = 0; slot < 4; ++slot)
        table.set(slot, "Thread ended");
    EXPECT_EQ(table.takeChangedLines(),
              (Lines{"1: Thread ended", "2: Thread ended", "3: Thread ended", "4: Thread ended"}));
}

TEST(ThreadStatusTable, GapsGiveEmptyLinesAndEmptyTextRemovesALine)
{
    ThreadStatusTable table;
    table.set(2, "Received response");
    // Slots below the filled one give empty, unnumbered lines, and the list ends at the highest
    // slot with text.
    EXPECT_EQ(table.takeChangedLines(), (Lines{"", "", "3: Received response"}));

    table.set(0, "Initialising thread");
    table.set(2, "");
    // Emptying slot 2 shortens the list to slot 0's line.
    EXPECT_EQ(table.takeChangedLines(), (Lines{"1: Initialising thread"}));

    // An empty table has nothing to copy; the change waits for the next line.
    table.set(0, "");
    EXPECT_EQ(table.takeChangedLines(), std::nullopt);
    table.set(1, "Reading robots file.");
    EXPECT_EQ(table.takeChangedLines(), (Lines{"", "2: Reading robots file."}));
}

TEST(ThreadStatusTable, SlotsOutsideTheWorkerRangeAreIgnored)
{
    ThreadStatusTable table;
    table.set(-1, "negative");
    // Valid slots are 0 to MaxSlots - 1; MaxSlots itself and a huge number are ignored.
    table.set(ThreadStatusTable::MaxSlots, "too far");
    table.set(1000000000, "far too far");
    EXPECT_EQ(table.takeChangedLines(), std::nullopt);
    table.set(ThreadStatusTable::MaxSlots - 1, "last");
    auto lines = table.takeChangedLines();
    ASSERT_TRUE(lines);
    // Setting the last slot gives MaxSlots lines, the last one numbered MaxSlots.
    EXPECT_EQ(lines->size(), static_cast<std::size_t>(ThreadStatusTable::MaxSlots));
    EXPECT_EQ(lines->back(), std::to_string(ThreadStatusTable::MaxSlots) + ": last");
}

TEST(SetThreadStatus, EachThreadWritesTheLineOfItsOwnSlot)
{
    // The process-wide table is shared by every case, so it is cleared before and after.
    threadStatusTable().clear();
    std::vector<std::thread> workers;
    for (int slot = 0; slot < 3; ++slot) {
        workers.emplace_back([slot] {
            // The slot is stored for the calling thread only, and of each thread's 501 updates
            // only the last shows.
            setThreadSlot(slot);
            for (int i = 0; i < 500; ++i)
                SetThreadStatus("Downloading /" + std::to_string(i));
            SetThreadStatus("Thread ended");
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(threadStatusTable().takeChangedLines(), (Lines{"1: Thread ended", "2: Thread ended", "3: Thread ended"}));

    // A thread that never stored a slot writes line 1; the slot form writes any line.
    std::thread([] { SetThreadStatus("Initialising thread"); }).join();
    SetThreadStatus(4, "Waiting between objects (3s remaining)...");
    // line(i) reads slot i directly, numbered i + 1.
    EXPECT_EQ(threadStatusTable().line(0), "1: Initialising thread");
    EXPECT_EQ(threadStatusTable().line(4), "5: Waiting between objects (3s remaining)...");
    threadStatusTable().clear();
}

} // namespace
} // namespace vorrabine
