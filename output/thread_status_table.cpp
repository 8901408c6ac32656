/*
 * Keeps one status line per worker slot behind a mutex, together with a change mark. set and clear
 * raise the mark, and takeChangedLines lowers it when it hands out a copy. Each thread keeps its
 * own slot number in a thread-local, so the SetThreadStatus overloads that take no slot write the
 * caller's line in the single process-wide table.
 */
#include "output/thread_status_table.h"

#include "resources/string_table.h"

namespace vorrabine {
namespace {

// Each thread starts with slot 0 until setThreadSlot stores another number.
thread_local int currentSlot = 0;

} // namespace

void ThreadStatusTable::set(int slot, std::string_view text)
{
    if (slot < 0 || slot >= MaxSlots)
        return;
    std::lock_guard lock(m_lock);
    if (text.empty())
        m_lines.erase(slot);
    else
        m_lines[slot] = std::to_string(slot + 1) + ": " + std::string(text);
    m_changed = true;
}

std::optional<std::vector<std::string>> ThreadStatusTable::takeChangedLines()
{
    std::lock_guard lock(m_lock);
    if (!m_changed || m_lines.empty())
        return std::nullopt;
    // The map is ordered, so its last key is the highest slot. Example: lines at slots 0 and 3
    // give four entries, with entries 1 and 2 empty.
    std::vector<std::string> lines(static_cast<std::size_t>(m_lines.rbegin()->first) + 1);
    for (const auto& [slot, text] : m_lines)
        lines[static_cast<std::size_t>(slot)] = text;
    m_changed = false;
    return lines;
}

std::string ThreadStatusTable::line(int slot) const
{
    std::lock_guard lock(m_lock);
    auto it = m_lines.find(slot);
    return it == m_lines.end() ? std::string{} : it->second;
}

void ThreadStatusTable::clear()
{
    std::lock_guard lock(m_lock);
    m_lines.clear();
    m_changed = true;
}

ThreadStatusTable& threadStatusTable()
{
    static ThreadStatusTable table;
    return table;
}

void setThreadSlot(int slot)
{
    currentSlot = slot;
}

int threadSlot()
{
    return currentSlot;
}

void SetThreadStatus(std::string_view text)
{
    threadStatusTable().set(currentSlot, text);
}

void SetThreadStatus(int stringId)
{
    // The text of the string table is passed on as it is; an empty text removes the caller's line,
    // as with any empty text.
    threadStatusTable().set(currentSlot, LoadString(stringId));
}

void SetThreadStatus(int slot, std::string_view text)
{
    threadStatusTable().set(slot, text);
}

} // namespace vorrabine
