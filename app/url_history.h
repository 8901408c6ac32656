#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

class RegistryStore;

// The section that keeps the URL box's history, values "0", "1", ... in list order.
inline constexpr std::string_view kUrlHistorySection = "URL History";

// Stored entries longer than this are not taken into the list.
inline constexpr std::size_t kMaxUrlHistoryEntryBytes = 256;

// The URL box's drop-down list, most recent first. The number of entries is not limited.
class UrlHistory {
public:
    // Appends each non-empty stored text, in stored order, that is not yet in the list
    // (letter case ignored).
    void load(const RegistryStore& store);

    // Moves the typed text, less any user name and password in it ("http://me:pw@host/"
    // goes in as "http://host/"), to the top (removing the first entry equal to it, letter
    // case ignored) when it is not empty, then writes the list: an empty list deletes the
    // section, otherwise entry i becomes value "i". False when the store could not be
    // written.
    [[nodiscard]] bool commit(std::string_view typed, RegistryStore& store);

    // Puts text at the top without removing an older equal entry and without writing;
    // duplicates disappear at the next load.
    void insertAtTop(std::string_view text);

    // Empties the list and commits, which deletes the section.
    [[nodiscard]] bool clear(RegistryStore& store);

    const std::vector<std::string>& entries() const { return m_entries; }

private:
    [[nodiscard]] bool write(RegistryStore& store) const;

    std::vector<std::string> m_entries;
};

} // namespace vorrabine
