/*
 * Exercises KnownFileTypes over a RegistryStore. A first run offers eight built-in media types,
 * and nothing is written until the list changes. Before comparing, add() trims, strips parameters
 * and lowercases, then refuses case-insensitive repeats, unusable or over-long types and growth
 * past MaxTypes. Every change is saved as numbered values. Loading takes over an older
 * semicolon-separated value and tidies a hand-edited section.
 */
#include "output/known_file_types.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using Types = std::vector<std::string>;

// Order matters: load() must return exactly this sequence, and a save numbers the values in it, so
// text/html is value 0.
const Types BuiltIn = {"text/html", "text/plain",      "image/jpeg", "image/gif",
                       "audio/wav", "application/zip", "video/mpeg", "audio/midi"};

// Flattens the section to name=text strings so a whole stored list is checked in one comparison.
Types storedTypes(const RegistryStore& store)
{
    Types out;
    for (const RegistryValue& value : store.listValues(KnownFileTypes::SectionName))
        out.push_back(value.name + "=" + value.text);
    return out;
}

class KnownFileTypesTest : public ::testing::Test {
protected:
    // Declared before m_store, so it is constructed first and destroyed last, as members follow
    // declaration order.
    test::ScopedConfigHome m_home;
    RegistryStore m_store;
};

TEST_F(KnownFileTypesTest, FirstRunOffersTheEightBuiltInTypes)
{
    KnownFileTypes types(m_store);
    EXPECT_EQ(types.load(), BuiltIn);
    // Nothing is written until the list changes.
    EXPECT_TRUE(storedTypes(m_store).empty());
}

TEST_F(KnownFileTypesTest, NewTypesAreAddedOnceWithoutRegardToCase)
{
    KnownFileTypes types(m_store);
    EXPECT_TRUE(types.add("  application/pdf "));
    EXPECT_FALSE(types.add("Application/PDF"));
    EXPECT_FALSE(types.add("TEXT/HTML"));
    Types expected = BuiltIn;
    expected.push_back("application/pdf");
    EXPECT_EQ(types.load(), expected);

    // Each addition is saved at once, as values "0", "1", ... in list order.
    Types stored = storedTypes(m_store);
    ASSERT_EQ(stored.size(), 9u);
    EXPECT_EQ(stored.front(), "0=text/html");
    EXPECT_EQ(stored.back(), "8=application/pdf");

    // A later run reads the stored list instead of the built-in one.
    KnownFileTypes nextRun(m_store);
    EXPECT_EQ(nextRun.load(), expected);
}

TEST_F(KnownFileTypesTest, TypesAServerCannotUseAreRefused)
{
    KnownFileTypes types(m_store);
    EXPECT_FALSE(types.add(""));
    EXPECT_FALSE(types.add("   "));
    EXPECT_FALSE(types.add("text/x\r\nSet-Cookie: a"));
    // The length limit is inclusive: MaxTypeLength + 1 characters is refused and exactly
    // MaxTypeLength is accepted.
    EXPECT_FALSE(types.add(std::string(KnownFileTypes::MaxTypeLength + 1, 'a')));
    EXPECT_TRUE(types.add(std::string(KnownFileTypes::MaxTypeLength, 'a')));
    EXPECT_EQ(types.load().size(), BuiltIn.size() + 1);

    // The list stops growing at its limit (one file write for the lot keeps this quick).
    {
        RegistryWriteBatch batch;
        // Each name is distinct (x-test/t0, x-test/t1, ...), so every add must succeed until the
        // list holds MaxTypes.
        for (std::size_t i = 0; types.load().size() < KnownFileTypes::MaxTypes; ++i)
            ASSERT_TRUE(types.add("x-test/t" + std::to_string(i)));
    }
    EXPECT_FALSE(types.add("x-test/one-more"));
    EXPECT_EQ(types.load().size(), KnownFileTypes::MaxTypes);
    KnownFileTypes nextRun(m_store);
    EXPECT_EQ(nextRun.load(), types.load());
}

TEST_F(KnownFileTypesTest, TheBareMediaTypeIsLearnedInLowerCase)
{
    KnownFileTypes types(m_store);
    EXPECT_TRUE(types.add("Text/CSS; charset=utf-8"));
    EXPECT_FALSE(types.add("text/css"));
    // Other parameters on the same bare type still count as duplicates, and a parameter on a
    // built-in type collides with the built-in.
    EXPECT_FALSE(types.add("text/css;charset=iso-8859-1"));
    EXPECT_FALSE(types.add("text/html; charset=utf-8"));
    EXPECT_FALSE(types.add("; charset=utf-8")); // parameters without a type
    Types expected = BuiltIn;
    expected.push_back("text/css");
    EXPECT_EQ(types.load(), expected);
    EXPECT_EQ(storedTypes(m_store).back(), "8=text/css");
}

TEST_F(KnownFileTypesTest, OlderSingleValueIsTakenOverAndDeleted)
{
    ASSERT_TRUE(m_store.writeText("General", "Known File Types", " text/html ; image/PNG;;IMAGE/png; text/HTML ;x/y"));
    KnownFileTypes types(m_store);
    // Items are trimmed, empty ones dropped, and case-insensitive repeats keep the first spelling;
    // unlike add(), the kept spelling is not lowercased, as image/PNG shows.
    EXPECT_EQ(types.load(), (Types{"text/html", "image/PNG", "x/y"}));
    EXPECT_FALSE(m_store.contains("General", "Known File Types"));
}

TEST_F(KnownFileTypesTest, StoredListIsKeptUniqueAndSavedWhole)
{
    // A hand-edited section with a repeated type, an empty value and a gap.
    ASSERT_TRUE(m_store.writeText(KnownFileTypes::SectionName, "0", "text/css"));
    ASSERT_TRUE(m_store.writeText(KnownFileTypes::SectionName, "1", "TEXT/CSS"));
    ASSERT_TRUE(m_store.writeText(KnownFileTypes::SectionName, "2", ""));
    ASSERT_TRUE(m_store.writeText(KnownFileTypes::SectionName, "7", "image/png"));
    KnownFileTypes types(m_store);
    // The upper-case repeat and the empty value are dropped, and the gap from 2 to 7 is ignored.
    EXPECT_EQ(types.load(), (Types{"text/css", "image/png"}));
    ASSERT_TRUE(types.save());
    // Save renumbers from 0 and value 7 is gone, so the section is rewritten whole.
    EXPECT_EQ(storedTypes(m_store), (Types{"0=text/css", "1=image/png"}));
}

TEST_F(KnownFileTypesTest, WorkersAddWhileTheListIsRead)
{
    KnownFileTypes types(m_store);
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        // Each worker adds x-worker/0 to x-worker/9 twice, making 60 calls across three threads
        // for only ten distinct types.
        workers.emplace_back([&types] {
            for (int i = 0; i < 20; ++i)
                static_cast<void>(types.add("x-worker/" + std::to_string(i % 10)));
        });
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_GE(types.load().size(), BuiltIn.size());
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(types.load().size(), BuiltIn.size() + 10);
    EXPECT_EQ(storedTypes(m_store).size(), BuiltIn.size() + 10);
}

} // namespace
} // namespace vorrabine
