#pragma once

#include "filters/saved_filter_store.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorrabine {

// Export files: one line per saved filter, "name=tree text" and a carriage return and
// line feed, in the store's listing order; filters without text are left out. There is
// no escaping: a name holding "=" comes back cut at its first "=".

// A line longer than this in an import file is skipped: no tree text the program writes
// comes near it, and reading it whole could exhaust memory.
inline constexpr std::size_t MaxImportLineBytes = std::size_t{1024} * 1024;

// The export file's contents for the saved filters of the store.
std::string savedFiltersExportText(const SavedFilterStore& store, int* written = nullptr);

enum class ExportOutcome {
    Written,
    NoSavedFilters, // nothing was written and the path is not remembered
    CannotOpen,     // the file could not be created
    WriteFailed,    // the file could not be written completely
};
struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Written;
    int written = 0; // filters written
};

// Remembers the path as "Last Filter Export", then creates or truncates the file and
// writes every saved filter that has a text.
ExportResult exportSavedFilters(SavedFilterStore& store, const std::filesystem::path& path);

enum class ImportOutcome {
    Imported,
    CannotOpen,
    WriteFailed, // the store could not take the filters: none was stored
};
struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Imported;
    int imported = 0; // lines stored
    int skipped = 0;  // lines without "=" or too long
    int refused = 0;  // lines whose name the store cannot hold (an empty name)
};

// Stores every "name=tree text" line of the text, split at its first "=", replacing
// saved filters of the same names, in one write of the store: all of them or, when that
// write fails, none. Lines end with a line feed, optionally preceded by a carriage
// return; a byte-order mark in front of the first line is dropped. Example: "a=b=c\r\n"
// stores "b=c" under "a". The tree texts are not checked here; a bad one shows when it
// is loaded.
ImportResult importSavedFiltersText(SavedFilterStore& store, std::string_view text);

// Remembers the path as "Last Filter Import", then imports the file line by line. The
// current filter tree is not touched.
ImportResult importSavedFilters(SavedFilterStore& store, const std::filesystem::path& path);

} // namespace vorrabine
