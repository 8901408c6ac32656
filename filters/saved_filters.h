#pragma once

#include "filters/saved_filter_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

class FilterTreeText;

// Named filters: whole tree texts kept under their names in the section "Saved
// Filters", with the last name and the last export and import files remembered in
// "General".
inline constexpr std::string_view SavedFiltersSection = "Saved Filters";
inline constexpr std::string_view GeneralSection = "General";
inline constexpr std::string_view LastFilterNameValue = "Last Filter Name";
inline constexpr std::string_view LastFilterExportValue = "Last Filter Export";
inline constexpr std::string_view LastFilterImportValue = "Last Filter Import";

// The names of every saved filter, in the store's listing order; no length limit.
std::vector<std::string> savedFilterNames(const SavedFilterStore& store);
std::string savedFilterText(const SavedFilterStore& store, std::string_view name);
// True when a filter of that name holds a text: saving over it asks first.
bool savedFilterExists(const SavedFilterStore& store, std::string_view name);

// Stores the tree's text under the name, replacing any filter of that name, and
// remembers the name. False when the store refuses the name.
[[nodiscard]] bool saveFilter(SavedFilterStore& store, const FilterTreeText& tree, std::string_view name);

enum class LoadFilterOutcome {
    Loaded,       // the tree was replaced and the name remembered
    EmptyText,    // no text under that name: the tree is unchanged
    NoConditions, // the text made no condition: the tree is left empty, the name not remembered
};
LoadFilterOutcome loadSavedFilter(SavedFilterStore& store, FilterTreeText& tree, std::string_view name);

[[nodiscard]] bool deleteSavedFilter(SavedFilterStore& store, std::string_view name);

// The remembered "General" texts; remembering an empty text forgets the value.
std::string lastFilterName(const SavedFilterStore& store);
std::string lastFilterExportPath(const SavedFilterStore& store);
std::string lastFilterImportPath(const SavedFilterStore& store);
[[nodiscard]] bool rememberGeneralText(SavedFilterStore& store, std::string_view valueName, std::string_view text);

} // namespace vorrabine
