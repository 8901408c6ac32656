/*
 * Turns batch-file text into a list of start addresses and keeps that list with a cursor to the
 * next entry to run. ParseBatchText rejects binary or non-UTF-8 text as a whole, and readFile
 * appends whatever it yields. The user's edits adjust the cursor so that the entries already run
 * stay before it.
 */
#include "app/batch_file.h"

#include "output/file_bytes.h"
#include "output/text_encoding.h"

#include <iterator>

namespace vorrabine {
namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Bytes from 0x80 up are parts of UTF-8 characters, which are printable text here.
bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A binary file (an image, a profile) holds NUL bytes near its start; text never does.
constexpr std::size_t FirstBlockBytes = 4096;

} // namespace

std::vector<std::string> ParseBatchText(std::string_view text)
{
    (void)DropByteOrderMark(text);
    // Only the first block is searched, so a large text file is not scanned twice.
    if (text.substr(0, FirstBlockBytes).find('\0') != std::string_view::npos) {
        return {};
    }
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Skipping past the newline, or emptying the text on the last line, always makes progress,
        // so the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        while (!line.empty() && isWhiteSpace(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty()) {
            continue;
        }
        // The entries read so far are kept; a control character ends the list rather than
        // rejecting the file.
        if (isControl(line.front())) {
            break;
        }
        // One invalid line discards the whole file, including the entries already collected.
        if (!IsValidUtf8(line)) {
            return {};
        }
        entries.emplace_back(line);
    }
    return entries;
}

std::size_t BatchList::readFile(const std::string& path)
{
    if (path.empty()) {
        return 0;
    }
    const auto text = ReadFileCapped(path, kMaxBatchFileBytes);
    if (!text) {
        return 0;
    }
    std::vector<std::string> entries = ParseBatchText(*text);
    const std::size_t count = entries.size();
    append(std::move(entries));
    return count;
}

void BatchList::append(std::vector<std::string> entries)
{
    m_entries.insert(m_entries.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

std::optional<std::string> BatchList::takeNextEntry(bool stopRequested)
{
    if (stopRequested || m_nextEntry >= m_entries.size()) {
        return std::nullopt;
    }
    // The entry is returned as a copy and stays in the list, so resetPosition can run it again.
    return m_entries[m_nextEntry++];
}

void BatchList::remove(std::size_t index)
{
    if (index >= m_entries.size()) {
        return;
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing an entry before the cursor shifts the next entry down by one, so the cursor follows
    // it.
    if (index < m_nextEntry) {
        --m_nextEntry;
    }
}

void BatchList::move(std::size_t index, std::size_t to)
{
    // Both positions must lie at or after the cursor, so entries already run never change places.
    if (index >= m_entries.size() || to >= m_entries.size() || index < m_nextEntry || to < m_nextEntry) {
        return;
    }
    std::string entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    // The index is taken after the erase, so the entry ends at index to. Example: [a,b,c,d] with
    // move(1,3) gives [a,c,d,b].
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
}

void BatchList::clear()
{
    m_entries.clear();
    m_nextEntry = 0;
}

} // namespace vorrabine
