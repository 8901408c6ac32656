#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// Batch files are lists of start addresses; one far larger than this is not one.
inline constexpr std::size_t kMaxBatchFileBytes = std::size_t{4} * 1024 * 1024;

// The entries of a batch file's text, one per line (LF or CR LF), in file order. A leading
// UTF-8 byte-order mark is dropped. Leading white space is stripped from each line,
// trailing white space stays, empty lines are skipped, and the first line that starts
// with a control character ends the list. A text with a NUL byte in its first 4096 bytes,
// or with an entry that is not valid UTF-8, is not a batch file and yields nothing (so an
// image or a profile never becomes a list of start addresses).
//   "  http://a.example/\n\nhttp://b.example/ \r\n\x01junk\nhttp://c.example/\n"
//     -> "http://a.example/", "http://b.example/ "
[[nodiscard]] std::vector<std::string> ParseBatchText(std::string_view text);

// The batch list: every entry read from batch files in the order read (later files are
// appended; only the user empties it), and the position of the entry to run next.
class BatchList {
public:
    // Appends the entries of the batch file at path and returns how many there were;
    // 0 when the path is empty, the file cannot be read, is larger than
    // kMaxBatchFileBytes or yields no entry.
    [[nodiscard]] std::size_t readFile(const std::string& path);

    void append(std::vector<std::string> entries);

    // The entry to run next, moving the position past it; nothing when a stop was
    // requested or every entry has run.
    [[nodiscard]] std::optional<std::string> takeNextEntry(bool stopRequested);

    // Starts the list again from its first entry; the entries stay.
    void resetPosition() { m_nextEntry = 0; }

    // The user's edits. An index out of range changes nothing, nor does a move from or to
    // an entry already run; the entry to run next stays the same one while it is there.
    void remove(std::size_t index);
    void move(std::size_t index, std::size_t to);
    void clear();

    const std::vector<std::string>& entries() const { return m_entries; }
    std::size_t nextEntry() const { return m_nextEntry; }

private:
    std::vector<std::string> m_entries;
    std::size_t m_nextEntry = 0;
};

} // namespace vorrabine
