/*
 * Gives the operations on named filters over a SavedFilterStore; each call reads or writes one
 * value in "Saved Filters" or "General". A successful save and a successful load both end by
 * writing the name to "Last Filter Name". The remembered name is therefore the last one saved or
 * loaded.
 */
#include "filters/saved_filters.h"

#include "crawl/filter_check.h"

namespace vorrabine {

std::vector<std::string> savedFilterNames(const SavedFilterStore& store)
{
    return store.valueNames(SavedFiltersSection);
}

std::string savedFilterText(const SavedFilterStore& store, std::string_view name)
{
    return store.readText(SavedFiltersSection, name);
}

bool savedFilterExists(const SavedFilterStore& store, std::string_view name)
{
    // An empty value counts as missing, just as readText reports it.
    return !savedFilterText(store, name).empty();
}

bool saveFilter(SavedFilterStore& store, const FilterTreeText& tree, std::string_view name)
{
    // The name is remembered only after the text is stored. A refused remember makes the result
    // false even though the filter was saved.
    if (!store.writeText(SavedFiltersSection, name, tree.writeTreeText()))
        return false;
    return rememberGeneralText(store, LastFilterNameValue, name);
}

LoadFilterOutcome loadSavedFilter(SavedFilterStore& store, FilterTreeText& tree, std::string_view name)
{
    const std::string text = savedFilterText(store, name);
    // Returning here leaves the tree untouched, since replaceFromTreeText is never called.
    if (text.empty())
        return LoadFilterOutcome::EmptyText;
    if (!tree.replaceFromTreeText(text))
        return LoadFilterOutcome::NoConditions;
    // The tree is loaded; a store that refuses the name only forgets to propose it.
    (void)rememberGeneralText(store, LastFilterNameValue, name);
    return LoadFilterOutcome::Loaded;
}

bool deleteSavedFilter(SavedFilterStore& store, std::string_view name)
{
    return store.deleteValue(SavedFiltersSection, name);
}

std::string lastFilterName(const SavedFilterStore& store)
{
    return store.readText(GeneralSection, LastFilterNameValue);
}

std::string lastFilterExportPath(const SavedFilterStore& store)
{
    return store.readText(GeneralSection, LastFilterExportValue);
}

std::string lastFilterImportPath(const SavedFilterStore& store)
{
    return store.readText(GeneralSection, LastFilterImportValue);
}

bool rememberGeneralText(SavedFilterStore& store, std::string_view valueName, std::string_view text)
{
    // Under the store's contract, an empty text deletes the value instead of storing it.
    return store.writeText(GeneralSection, valueName, text);
}

} // namespace vorrabine
