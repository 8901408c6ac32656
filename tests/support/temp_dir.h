#pragma once

#include <filesystem>
#include <string>

namespace vorrabine::test {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Points the settings store (VORRABINE_CONFIG_HOME) at a fresh folder for the life of
// the object.
class ScopedConfigHome {
public:
    ScopedConfigHome() = default;

    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    ScopedEnvironment m_variable{"VORRABINE_CONFIG_HOME", m_dir.str()};
};

// Points the user's socket folder (XDG_RUNTIME_DIR) at a fresh private folder, so that
// local sockets of one test never meet those of another test program.
class ScopedRuntimeDir {
public:
    ScopedRuntimeDir() = default;

    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    ScopedEnvironment m_variable{"XDG_RUNTIME_DIR", m_dir.str()};
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace vorrabine::test
