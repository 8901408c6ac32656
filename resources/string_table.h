#pragma once

#include <span>
#include <string_view>

namespace vorrabine {

struct StringEntry {
    int id;
    std::string_view text;
};

// The program's user-visible texts by number. An unknown number gives an empty text.
std::string_view LoadString(int id);

// The menu caption of a command ("Cl&ear Log", "&Stop\tEsc"). A command's entry in the
// string table, when it has one, is its status-bar prompt instead. Unknown: empty.
std::string_view LoadMenuText(int commandId);

// Every entry, in ascending order of number.
std::span<const StringEntry> StringTableEntries();
std::span<const StringEntry> MenuTextEntries();

} // namespace vorrabine
