#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vorrabine {

// The local copy of one record while it is stored: opened for reading and writing,
// created when missing and not truncated when present, with the folders on the way made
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
    bool isOpen() const { return m_file != nullptr; }
    std::uint64_t size() const;

    [[nodiscard]] bool write(const char* data, std::size_t size);
    // Up to size bytes from the current position; 0 at the end.
    std::size_t read(char* buffer, std::size_t size);
    bool seek(std::uint64_t offset);
    bool seekToEnd();
    // Empties the file, for a fresh download that replaces an older copy.
    bool truncate();

    // Closes the file: an empty file is deleted, a file holding bytes takes the given
    // time (when there is one) as its modification and access times.
    void close(std::optional<std::chrono::system_clock::time_point> modified);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};

// The modification time of a file, or nothing when there is no such file.
std::optional<std::chrono::system_clock::time_point> FileModifiedTime(const std::string& path);

} // namespace vorrabine
