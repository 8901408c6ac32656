#pragma once

#include "crawl/local_file_lock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorrabine {

class SaveFolderMemory;

// The local copy of one record while it is stored: opened for reading and writing,
// created when missing and not truncated when present, with the folders on the way made
// first. The file is this object's alone while it is open (another OutputFile of the same
// path waits), and a name that shares its file with another name gets a file of its own
// first. Pages and style sheets are written byte for byte like every other kind: this
// platform adds no carriage returns.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with the system's reason in error, when the file could not be opened. With the
    // crawl's folder memory a file it knows is missing is made without looking first, and
    // the memory learns of the files made and removed.
    [[nodiscard]] bool open(const std::string& path, std::string& error, SaveFolderMemory* folders = nullptr);
    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }

    // False when the bytes could not be written (some may be held back until a later call).
    [[nodiscard]] bool write(const char* data, std::size_t size);
    // Hands every byte held back to the system: false when any write of the file failed.
    [[nodiscard]] bool commit();
    // The system's error code of the first failure to open or write the file; 0 when none.
    int failure() const { return m_failure; }
    // Up to size bytes from the current position; 0 at the end.
    std::size_t read(char* buffer, std::size_t size);
    bool seek(std::uint64_t offset);
    bool seekToEnd();
    // Empties the file, for a fresh download that replaces an older copy.
    bool truncate();

    // Closes the file: an empty file is deleted, a file holding bytes takes the given
    // time (when there is one) as its modification and access times.
    void close(std::optional<std::chrono::system_clock::time_point> modified);
    // Closes and removes the file: a copy that must not be taken for a whole one.
    void discard();

private:
    // Hands the bytes held back to the system; false on an error.
    bool flush();
    void noteFailure();

    // Opens a file the folder memory knows is missing; -1 when another made it meanwhile.
    int openNew(const std::string& path, std::string& error, bool& failed);
    // Removes the file, from the disk and from the folder memory.
    void forget();

    int m_fd = -1;
    std::string m_path;
    SaveFolderMemory* m_folders = nullptr;
    std::unique_ptr<LocalFileLock> m_lock;
    // Bodies arrive in small blocks: they are written in large ones.
    std::string m_pending;
    std::uint64_t m_position = 0; // where the next byte is written or read, pending bytes included
    std::uint64_t m_size = 0;     // the file's length, pending bytes included
    int m_failure = 0;
};

} // namespace vorrabine
