/*
 * LoadString and LoadMenuText look up a text by number in two separate sorted tables of
 * StringEntry. Either one gives an empty string for any number not in the table it searches.
 */
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <span>

namespace vorrabine {
namespace {

TEST(StringTable, KnownTextsByNumber)
{
    EXPECT_EQ(LoadString(31132), "%s/sec");
    EXPECT_EQ(LoadString(31030), "Download aborted.");
    EXPECT_EQ(LoadString(31031), "Download complete");
    EXPECT_EQ(LoadString(31059), "Select a directory to which the Vorrabine logfile will be written.");
    EXPECT_EQ(LoadString(31008),
              "Cannot close whilst a download is in progress.\n\nWould you like to end the current download?");
    EXPECT_EQ(LoadString(31227), "Checking...     "); // pane sized by its trailing spaces
    EXPECT_EQ(LoadString(31221), "Stores the current filter in the registry\nSave Filter");
    EXPECT_EQ(LoadString(57345), "Enter a URL to start crawling");
    EXPECT_TRUE(LoadString(31093).starts_with("An error occurred whilst reading"));
    // Numbers absent from the table, whether below its first entry or above its last, return an
    // empty string.
    EXPECT_EQ(LoadString(31000), "");
    EXPECT_EQ(LoadString(0), "");
    EXPECT_EQ(LoadString(99999), "");
}

TEST(StringTable, MenuCaptionsByCommand)
{
    EXPECT_EQ(LoadMenuText(31207), "Cl&ear Log");
    EXPECT_EQ(LoadMenuText(31212), "&Stop\tEsc");
    // The same number has a different text here than in the string table, as the two tables are
    // searched separately.
    EXPECT_EQ(LoadMenuText(31221), "&Save");
    EXPECT_EQ(LoadMenuText(1030), "&Go\tCtrl+G");
    EXPECT_EQ(LoadMenuText(59544), "T&hreads");
    EXPECT_EQ(LoadMenuText(31132), ""); // a string, not a command
}

// Strictly increasing ids rule out disorder and repeats in one check; an empty text is refused
// because it would look the same as a missing number.
void expectSortedAndFilled(std::span<const StringEntry> entries)
{
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_FALSE(entries[i].text.empty()) << entries[i].id;
        if (i > 0) {
            EXPECT_LT(entries[i - 1].id, entries[i].id) << "out of order or repeated after " << entries[i - 1].id;
        }
    }
}

TEST(StringTable, TablesAreSortedWithoutRepeatsOrEmptyTexts)
{
    expectSortedAndFilled(StringTableEntries());
    expectSortedAndFilled(MenuTextEntries());
    // Every entry is found by its own number, which the binary search needs.
    for (const StringEntry& e : StringTableEntries())
        EXPECT_EQ(LoadString(e.id), e.text) << e.id;
    for (const StringEntry& e : MenuTextEntries())
        EXPECT_EQ(LoadMenuText(e.id), e.text) << e.id;
}

} // namespace
} // namespace vorrabine
