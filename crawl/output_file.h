#pragma once

#include "crawl/local_file_lock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorrabine {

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

    // False, with the system's reason in error, when the file could not be opened.
    [[nodiscard]] bool open(const std::string& path, std::string& error);
    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const { return m_size; }

    // False when the bytes could not be written (some may be held back until a later call,
    // or flush()), with the system's reason in error().
    [[nodiscard]] bool write(const char* data, std::size_t size);
    // Hands the bytes held back to the system; false on an error.
    [[nodiscard]] bool flush();
    const std::string& error() const { return m_error; }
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
    // Notes the system's reason for a failed write.
    bool writeFailed();

    int m_fd = -1;
    std::string m_path;
    std::unique_ptr<LocalFileLock> m_lock;
    // Bodies arrive in small blocks: they are written in large ones.
    std::string m_pending;
    std::uint64_t m_position = 0; // where the next byte is written or read, pending bytes included
    std::uint64_t m_size = 0;     // the file's length, pending bytes included
    std::string m_error;
};

// The modification time of a file, or nothing when there is no such file.
std::optional<std::chrono::system_clock::time_point> FileModifiedTime(const std::string& path);

} // namespace vorrabine
