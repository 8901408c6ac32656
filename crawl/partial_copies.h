#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Which local copies of a save folder are partial: a body began to be written into them
// and did not end whole (the crawl stopped, the transfer failed, the program was killed
// or the machine lost power). Kept beside the sites in "vorrabine_partial.txt" as a
// journal: "+path<TAB>version" is written before the first byte of a body, "-path" once
// the copy is whole or gone, the path relative to the save folder; the last line of a
// path wins. The version is what the server said of the object it was sending (its
// Last-Modified text), so that a later run resumes a copy only from the same version.
// Each line is one write of its own, so that it survives the process being killed.
class PartialCopies {
public:
    static constexpr std::string_view FileName = "vorrabine_partial.txt";

    PartialCopies() = default;
    ~PartialCopies();
    PartialCopies(const PartialCopies&) = delete;
    PartialCopies& operator=(const PartialCopies&) = delete;

    // Reads the journal of a save folder (an unreadable one is empty) and writes it again
    // with only the copies that are still partial.
    void load(const std::string& saveRoot);
    // Writes the journal again with only the copies that are still partial (none: the
    // journal is removed). Called while no worker runs.
    void compact();
    // A body is about to be written into the copy at localPath (under the save folder).
    void begin(std::string_view localPath, std::string_view version);
    // The copy at localPath is whole, or no longer there.
    void end(std::string_view localPath);
    // The version a partial copy was written from; nothing when the copy is not partial.
    std::optional<std::string> versionOf(std::string_view localPath) const;

private:
    std::optional<std::string> relativeName(std::string_view localPath) const;
    void append(const std::string& line);
    void closeJournal();
    void compactLocked(const std::string& text);

    mutable std::mutex m_lock;
    std::string m_root;
    int m_fd = -1;
    std::map<std::string, std::string, std::less<>> m_partial; // relative path -> version
};

// The copies a journal's text leaves partial: relative path -> version. Lines that are
// not "+path<TAB>version" or "-path", and paths that are not plainly below the folder
// (absolute, or with a "." or ".." part), are passed over.
std::map<std::string, std::string, std::less<>> ReadPartialJournal(std::string_view text);

} // namespace vorrabine
