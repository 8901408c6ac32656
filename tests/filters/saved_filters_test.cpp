/*
 * Covers keeping named filter texts in a store: saving, loading into a tree, listing, deleting,
 * and remembering the last-used name and export or import path. A memory store is used for most
 * cases and the registry-backed store for the rest. Export writes every filter with a non-empty
 * text as a CRLF-ended "name=text" line. Import reads such lines back, writing all of them to the
 * store in one batch without touching the current tree. It reports how many lines were imported,
 * skipped or refused, and a failed write changes nothing.
 */
#include "filters/filter_export.h"
#include "filters/filter_tree.h"
#include "filters/saved_filters.h"
#include "platform/registry_store.h"
#include "tests/filters/filter_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

using test::MemoryFilterStore;

TEST(SavedFilters, SaveStoresTheTreeTextAndRemembersTheName)
{
    MemoryFilterStore store;
    FilterTree tree;
    // The tree is filled from text rather than from the default builder, so the stored text can be
    // compared directly with what was parsed.
    ASSERT_TRUE(tree.replaceFromTreeText("{9;0;1{6;3;1}}"));
    EXPECT_FALSE(savedFilterExists(store, "site"));
    ASSERT_TRUE(saveFilter(store, tree, "site"));
    EXPECT_EQ(savedFilterText(store, "site"), "{9;0;1{6;3;1}}");
    // Saving also records the name as the last filter used.
    EXPECT_EQ(lastFilterName(store), "site");
    EXPECT_TRUE(savedFilterExists(store, "site"));

    // A value that is present but empty counts as not existing, the same as a name that was never
    // stored.
    store.putRaw(SavedFiltersSection, "blank", "");
    EXPECT_FALSE(savedFilterExists(store, "blank")); // saving over it does not ask
}

TEST(SavedFilters, LoadReplacesTheTreeOnlyForATextThatMakesConditions)
{
    MemoryFilterStore store;
    store.putRaw(SavedFiltersSection, "two", "{3;0}{3;1{1;1,51200}}");
    store.putRaw(SavedFiltersSection, "bad", "no braces");
    store.putRaw(SavedFiltersSection, "blank", "");
    FilterTree tree;
    tree.buildDefaultTree();

    // A blank value and a missing name give the same outcome, and the tree stays as the default
    // builder left it.
    EXPECT_EQ(loadSavedFilter(store, tree, "blank"), LoadFilterOutcome::EmptyText);
    EXPECT_EQ(loadSavedFilter(store, tree, "missing"), LoadFilterOutcome::EmptyText);
    EXPECT_EQ(tree.writeTreeText(), "{9;0;1}");

    EXPECT_EQ(loadSavedFilter(store, tree, "two"), LoadFilterOutcome::Loaded);
    // Text with two top-level branches is loaded as-is, and a successful load records "two" as the
    // last filter name.
    EXPECT_EQ(tree.writeTreeText(), "{3;0}{3;1{1;1,51200}}");
    EXPECT_EQ(lastFilterName(store), "two");

    // Text that yields no conditions leaves the tree with no children, not with its previous
    // contents. The last name stays "two" because only a successful load records it.
    EXPECT_EQ(loadSavedFilter(store, tree, "bad"), LoadFilterOutcome::NoConditions);
    EXPECT_EQ(tree.root().childCount(), 0u);
    EXPECT_EQ(lastFilterName(store), "two");
}

TEST(SavedFilters, DeleteAndList)
{
    MemoryFilterStore store;
    FilterTree tree;
    tree.buildDefaultTree();
    ASSERT_TRUE(saveFilter(store, tree, "b"));
    ASSERT_TRUE(saveFilter(store, tree, "a"));
    // Names are listed in the order they were saved, not sorted: "b" comes before "a".
    EXPECT_EQ(savedFilterNames(store), (std::vector<std::string>{"b", "a"}));
    ASSERT_TRUE(deleteSavedFilter(store, "b"));
    EXPECT_EQ(savedFilterNames(store), (std::vector<std::string>{"a"}));
}

TEST(SavedFilters, RememberingAnEmptyTextForgetsTheValue)
{
    MemoryFilterStore store;
    ASSERT_TRUE(rememberGeneralText(store, LastFilterExportValue, "/tmp/filters.txt"));
    EXPECT_EQ(lastFilterExportPath(store), "/tmp/filters.txt");
    ASSERT_TRUE(rememberGeneralText(store, LastFilterExportValue, ""));
    // Storing empty text removes the value, so the General section ends up with no value names at
    // all.
    EXPECT_EQ(store.valueNames(GeneralSection), std::vector<std::string>{});
}

class FilterExportImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blank entry is in the source to check that export leaves empty filters out.
        source.putRaw(SavedFiltersSection, "site", "{9;0;1{6;3;1}}");
        source.putRaw(SavedFiltersSection, "blank", "");
        source.putRaw(SavedFiltersSection, "two branches", "{3;0}{3;1{1;1,51200}}");
        // Longer than any fixed listing buffer: still exported and imported.
        source.putRaw(SavedFiltersSection, longName, longText);
    }

    test::TempDir dir;
    MemoryFilterStore source;
    // A 300-character name and a text of 1006 characters ("{5;1;" plus 1000 'w' plus "}") check
    // that length does not truncate an entry.
    const std::string longName = std::string(300, 'n');
    const std::string longText = "{5;1;" + std::string(1000, 'w') + "}";
};

TEST_F(FilterExportImport, ExportWritesNonEmptyFiltersAsCrLfLines)
{
    const auto path = dir.path() / "filters.txt";
    const ExportResult result = exportSavedFilters(source, path);
    EXPECT_EQ(result.outcome, ExportOutcome::Written);
    // Four entries are stored but only three are written, because the blank one is skipped. Lines
    // appear in store order, each ending in "\r\n".
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(test::readFile(path),
              "site={9;0;1{6;3;1}}\r\ntwo branches={3;0}{3;1{1;1,51200}}\r\n" + longName + "=" + longText + "\r\n");
    // A successful export records the file path as the last export path.
    EXPECT_EQ(lastFilterExportPath(source), path.string());
}

TEST_F(FilterExportImport, ImportIntoAnEmptyStoreReproducesEveryNonEmptyFilter)
{
    const auto path = dir.path() / "filters.txt";
    ASSERT_EQ(exportSavedFilters(source, path).outcome, ExportOutcome::Written);
    MemoryFilterStore target;
    const ImportResult result = importSavedFilters(target, path);
    EXPECT_EQ(result.outcome, ImportOutcome::Imported);
    EXPECT_EQ(result.imported, 3);
    // Import keeps the file's line order, so the target lists the names in the same order the
    // source exported them.
    EXPECT_EQ(savedFilterNames(target), (std::vector<std::string>{"site", "two branches", longName}));
    for (const std::string& name : savedFilterNames(target))
        EXPECT_EQ(savedFilterText(target, name), savedFilterText(source, name)) << name;
    EXPECT_EQ(lastFilterImportPath(target), path.string());
}

TEST_F(FilterExportImport, NothingToExportOrNowhereToWrite)
{
    MemoryFilterStore empty;
    const auto path = dir.path() / "none.txt";
    // With nothing to export, no file is created and no export path is remembered.
    EXPECT_EQ(exportSavedFilters(empty, path).outcome, ExportOutcome::NoSavedFilters);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(lastFilterExportPath(empty), "");

    // Export does not create a missing parent folder, and importing a missing file adds no names.
    EXPECT_EQ(exportSavedFilters(source, dir.path() / "missing" / "x.txt").outcome, ExportOutcome::CannotOpen);
    EXPECT_EQ(importSavedFilters(empty, dir.path() / "missing.txt").outcome, ImportOutcome::CannotOpen);
    EXPECT_EQ(savedFilterNames(empty), std::vector<std::string>{});
}

TEST(FilterImport, LinesSplitAtTheFirstEqualsSign)
{
    MemoryFilterStore store;
    store.putRaw(SavedFiltersSection, "a", "old");
    // Each line is split at its first '='. "a=b=c" overwrites "old" with "b=c", a bare LF also
    // ends a line, "=unnamed" is stored under the empty name, and the last line is read without a
    // line ending.
    const ImportResult result =
        importSavedFiltersText(store, "a=b=c\r\nno equals sign\nlf={6;2;1}\n=unnamed\r\n\r\nlast={9;0;1}");
    // Four lines are imported (a, lf, the empty name, last). The line without '=' and the empty
    // line make the two skipped.
    EXPECT_EQ(result.imported, 4);
    EXPECT_EQ(result.skipped, 2); // the line without "=" and the empty line
    EXPECT_EQ(savedFilterText(store, "a"), "b=c");
    EXPECT_EQ(savedFilterText(store, "lf"), "{6;2;1}");
    EXPECT_EQ(savedFilterText(store, ""), "unnamed");
    EXPECT_EQ(savedFilterText(store, "last"), "{9;0;1}");
}

TEST(FilterImport, AByteOrderMarkIsNoPartOfTheFirstNameAndOneWriteTakesEveryLine)
{
    MemoryFilterStore store;
    const ImportResult result = importSavedFiltersText(store,
                                                       "\xEF\xBB\xBF"
                                                       "first={3;1}\r\nsecond={3;0}\r\n");
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(savedFilterNames(store), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(savedFilterText(store, "first"), "{3;1}");
    // All imported lines reach the store in a single text batch.
    EXPECT_EQ(store.textBatches, 1);
}

TEST(FilterImport, OverlongLinesAreSkipped)
{
    test::TempDir dir;
    const auto path = dir.path() / "long.txt";
    // The first line is MaxImportLineBytes + 15 bytes long, counting "huge=". It is skipped as a
    // whole, and reading continues with the next line.
    test::writeFile(path, "huge=" + std::string(MaxImportLineBytes + 10, 'x') + "\r\nafter={9;0;1}\r\n");
    MemoryFilterStore store;
    const ImportResult result = importSavedFilters(store, path);
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(savedFilterNames(store), std::vector<std::string>{"after"});
}

TEST(FilterImport, ImportDoesNotTouchTheCurrentTree)
{
    MemoryFilterStore store;
    FilterTree tree;
    tree.buildDefaultTree();
    (void)importSavedFiltersText(store, "x={3;1}\r\n");
    // After the import the tree still writes the default text, so importing only changes the
    // store.
    EXPECT_EQ(tree.writeTreeText(), "{9;0;1}");
}

TEST(SavedFiltersInRegistry, SaveExportAndImportThroughTheRegistryStore)
{
    test::ScopedConfigHome home;
    test::TempDir dir;
    RegistryStore registry;
    RegistrySavedFilterStore store(registry);
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{5;0;%root%{5;1;cgi,search{6;3;1}}}"));
    // The registry store keeps filters under "Saved Filters" and the last name under "General", as
    // read back on the next lines.
    ASSERT_TRUE(saveFilter(store, tree, "below root"));
    tree.buildDefaultTree();
    ASSERT_TRUE(saveFilter(store, tree, "server"));
    EXPECT_EQ(registry.readText("General", "Last Filter Name"), "server");
    EXPECT_EQ(registry.readText("Saved Filters", "below root"), "{5;0;%root%{5;1;cgi,search{6;3;1}}}");

    const auto path = dir.path() / "export.txt";
    ASSERT_EQ(exportSavedFilters(store, path).outcome, ExportOutcome::Written);
    // The export path is remembered under "General" with the value name "Last Filter Export".
    EXPECT_EQ(registry.readText("General", "Last Filter Export"), path.string());

    // The target uses a second key under the current user, so its names come only from the
    // imported file and not from the source.
    RegistryStore otherKey(Hive::CurrentUser, "Software\\Tallmoor\\VorrabineImport");
    RegistrySavedFilterStore target(otherKey);
    const ImportResult result = importSavedFilters(target, path);
    EXPECT_EQ(result.imported, 2);
    std::vector<std::string> names = savedFilterNames(target);
    // The names are sorted before comparing, so the check does not depend on the order the
    // registry lists them in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"below root", "server"}));
    EXPECT_EQ(savedFilterText(target, "server"), "{9;0;1}");

    // The registry has no unnamed value to import into.
    const ImportResult unnamed = importSavedFiltersText(target, "=text\r\n");
    // A line the store cannot hold is counted as refused, not as skipped.
    EXPECT_EQ(unnamed.refused, 1);

    ASSERT_EQ(loadSavedFilter(target, tree, "below root"), LoadFilterOutcome::Loaded);
    EXPECT_EQ(tree.writeTreeText(), "{5;0;%root%{5;1;cgi,search{6;3;1}}}");
    ASSERT_TRUE(deleteSavedFilter(target, "server"));
    // Deleting "server" leaves only "below root" in the list.
    EXPECT_EQ(savedFilterNames(target), std::vector<std::string>{"below root"});
}

TEST(SavedFiltersInRegistry, AFailedImportChangesNothing)
{
    test::ScopedConfigHome home;
    RegistryStore registry;
    RegistrySavedFilterStore store(registry);
    // This value is written before the failure is set up, so it must survive unchanged.
    ASSERT_TRUE(store.writeText(SavedFiltersSection, "kept", "{3;1}"));

    // The settings folder's name taken by a file: the write fails, even for root.
    const std::filesystem::path file = RegistryStore::hiveFilePath(Hive::CurrentUser);
    const std::filesystem::path folder = file.parent_path();
    const std::filesystem::path away = folder.string() + ".away";
    // A plain file is put where the settings folder was. The folder is moved back before any
    // assertion, so a failing check cannot leave the configuration broken for later writes.
    std::filesystem::rename(folder, away);
    test::writeFile(folder, "not a folder");
    const ImportResult failed = importSavedFiltersText(store, "kept={3;0}\r\nunwritten={9;0;1}\r\n");
    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);

    EXPECT_EQ(failed.outcome, ImportOutcome::WriteFailed);
    // A failed batch imports nothing. Even "kept", which was only being overwritten, keeps its old
    // text "{3;1}".
    EXPECT_EQ(failed.imported, 0);
    EXPECT_EQ(savedFilterText(store, "kept"), "{3;1}");
    EXPECT_EQ(savedFilterNames(store), std::vector<std::string>{"kept"});
    // Nor does a later write carry half of it to disk.
    ASSERT_TRUE(store.writeText(SavedFiltersSection, "later", "{6;2;1}"));
    const std::string onDisk = test::readFile(file);
    // Neither the unwritten name nor the overwrite text "{3;0}" appears in the file, while "later"
    // does.
    EXPECT_EQ(onDisk.find("unwritten"), std::string::npos) << onDisk;
    EXPECT_EQ(onDisk.find("{3;0}"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("later"), std::string::npos) << onDisk;
}

} // namespace
} // namespace vorrabine
