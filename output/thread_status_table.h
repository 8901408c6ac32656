#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// One status line per worker slot ("1: Downloading /index.html"), written by the workers
// and copied by the thread bar on its timer. Slots count from 0; the lines show them
// counting from 1.
class ThreadStatusTable {
public:
    // Workers are numbered below the largest thread count a crawl may use; other slot
    // numbers are ignored, so that a stray number cannot make the bar grow without end.
    static constexpr int MaxSlots = 30;

    // Sets the slot's line to "%d: %s" with slot + 1 and the text; an empty text removes it.
    void set(int slot, std::string_view text);

    // The lines indexed by slot number up to the highest slot with a line (slots without
    // one give empty texts), when anything changed since the last copy and the table is not
    // empty; the change mark is then cleared. Nothing otherwise.
    std::optional<std::vector<std::string>> takeChangedLines();

    // The current line of a slot, empty when it has none.
    std::string line(int slot) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::map<int, std::string> m_lines;
    bool m_changed = false;
};

// The process-wide table that the thread bar shows.
ThreadStatusTable& threadStatusTable();

// The calling thread's worker slot, stored by each worker when it starts. A thread that
// never stored one counts as slot 0.
void setThreadSlot(int slot);
int threadSlot();

// Sets the calling worker's line in the process-wide table.
void SetThreadStatus(std::string_view text);
// The same with a text of the string table.
void SetThreadStatus(int stringId);
// Sets the line of the given slot.
void SetThreadStatus(int slot, std::string_view text);

} // namespace vorrabine
