#pragma once

#include <string>

namespace vorrabine {

// Sole use of one local path within the program: several URLs can be saved under one
// name, and two workers writing it at once would leave a mix of both bodies. A second
// lock of the same path waits until the first is released.
class LocalFileLock {
public:
    LocalFileLock() = default;
    explicit LocalFileLock(std::string path);
    ~LocalFileLock();
    LocalFileLock(const LocalFileLock&) = delete;
    LocalFileLock& operator=(const LocalFileLock&) = delete;

    void release();

private:
    std::string m_path;
    bool m_held = false;
};

} // namespace vorrabine
