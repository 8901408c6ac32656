/*
 * Makes a scratch folder that is deleted with all its contents, sets an environment variable for a
 * scope and then puts the old value back, and reads or writes a whole file as raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorrabine::test {

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so after the call the string's own buffer
    // holds the name of the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorrabine-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Removal errors go into the error code, so a failed removal does not throw from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : m_name(std::move(name))
{
    // Remembering whether a value existed lets the destructor unset a variable that was absent,
    // instead of leaving it set.
    if (const char* old = std::getenv(m_name.c_str())) {
        m_previous = old;
        m_hadPrevious = true;
    }
    setenv(m_name.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_hadPrevious)
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Missing parent folders are made first; trunc drops any older content.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace vorrabine::test
