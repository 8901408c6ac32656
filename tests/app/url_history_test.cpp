/*
 * Tests UrlHistory against a RegistryStore that lives under a scoped config home. The fixture's
 * stored() reads the raw values of the history section, and reloaded() loads them into a fresh
 * history. Each test can therefore compare three things: the list in memory, what commit or clear
 * wrote, and what a later load would return. The cases cover value names past nine,
 * case-insensitive removal of duplicates, skipping of bad stored values, and clearing.
 */
#include "app/url_history.h"

#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrabine {
namespace {

using Entries = std::vector<std::string>;

class UrlHistoryTest : public testing::Test {
protected:
    // The values of the section as stored, by name, in list order.
    std::vector<std::pair<std::string, std::string>> stored() const
    {
        // Keeps the store's own order, so the tests can check both the value names and the texts
        // position by position.
        std::vector<std::pair<std::string, std::string>> values;
        for (const RegistryValue& value : m_store.listValues(kUrlHistorySection)) {
            values.emplace_back(value.name, value.text);
        }
        return values;
    }

    Entries reloaded() const
    {
        // A new history sees only what the store holds, never what m_history keeps in memory.
        UrlHistory fresh;
        fresh.load(m_store);
        return fresh.entries();
    }

    // Declared first, so it is built before the store and history below and destroyed after them.
    test::ScopedConfigHome m_home;
    RegistryStore m_store;
    UrlHistory m_history;
};

TEST_F(UrlHistoryTest, KeepsMoreThanTenEntriesInListOrder)
{
    Entries expected;
    // Thirteen commits make value names "10" to "12" as well. Each commit goes to the top, so
    // expected grows at the front: after three commits it holds site2, site1, site0.
    for (int i = 0; i < 13; ++i) {
        const std::string url = "http://site" + std::to_string(i) + ".example/";
        ASSERT_TRUE(m_history.commit(url, m_store));
        expected.insert(expected.begin(), url);
    }
    EXPECT_EQ(m_history.entries(), expected);

    const auto values = stored();
    ASSERT_EQ(values.size(), 13u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Value i is named by its decimal index and holds the i-th entry from the top, so "0"
        // holds site12.
        EXPECT_EQ(values[i].first, std::to_string(i));
        EXPECT_EQ(values[i].second, expected[i]);
    }
    // "10" comes after "9", not after "1".
    EXPECT_EQ(reloaded(), expected);
}

TEST_F(UrlHistoryTest, CommitMovesAnEqualEntryToTheTopIgnoringCase)
{
    ASSERT_TRUE(m_history.commit("http://a.example/", m_store));
    ASSERT_TRUE(m_history.commit("http://b.example/", m_store));
    ASSERT_TRUE(m_history.commit("http://c.example/", m_store));
    // This differs from the first URL only in case. The old entry goes, the new spelling leads,
    // and the count stays at three.
    ASSERT_TRUE(m_history.commit("HTTP://A.example/", m_store));
    EXPECT_EQ(m_history.entries(), (Entries{"HTTP://A.example/", "http://c.example/", "http://b.example/"}));
    EXPECT_EQ(reloaded(), m_history.entries());

    // An empty box text writes the list as it stands.
    ASSERT_TRUE(m_history.commit("", m_store));
    EXPECT_EQ(m_history.entries().size(), 3u);
}

TEST_F(UrlHistoryTest, InsertedDuplicatesDisappearAtTheNextLoad)
{
    ASSERT_TRUE(m_history.commit("http://a.example/", m_store));
    // Unlike commit, insertAtTop keeps case-only duplicates, so all three entries are written.
    m_history.insertAtTop("http://A.example/");
    m_history.insertAtTop("http://b.example/");
    EXPECT_EQ(m_history.entries(), (Entries{"http://b.example/", "http://A.example/", "http://a.example/"}));
    ASSERT_TRUE(m_history.commit("", m_store));
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(reloaded(), (Entries{"http://b.example/", "http://A.example/"}));
}

TEST_F(UrlHistoryTest, LoadSkipsEmptyOverlongAndDuplicateTexts)
{
    ASSERT_TRUE(m_store.writeText(kUrlHistorySection, "0", "http://a.example/"));
    ASSERT_TRUE(m_store.writeText(kUrlHistorySection, "1", ""));
    // This text is longer than kMaxUrlHistoryEntryBytes, so load skips it.
    ASSERT_TRUE(m_store.writeText(kUrlHistorySection, "2", "http://" + std::string(kMaxUrlHistoryEntryBytes, 'x')));
    // Differs from "0" only in case, so load drops it as a duplicate.
    ASSERT_TRUE(m_store.writeText(kUrlHistorySection, "3", "http://A.EXAMPLE/"));
    // A number where text is expected is skipped, and reading goes on to "5".
    ASSERT_TRUE(m_store.writeNumber(kUrlHistorySection, "4", 7));
    ASSERT_TRUE(m_store.writeText(kUrlHistorySection, "5", "http://b.example/"));

    m_history.load(m_store);
    EXPECT_EQ(m_history.entries(), (Entries{"http://a.example/", "http://b.example/"}));

    // Loading again appends nothing new.
    m_history.load(m_store);
    EXPECT_EQ(m_history.entries().size(), 2u);
}

TEST_F(UrlHistoryTest, ClearingDeletesTheSection)
{
    ASSERT_TRUE(m_history.commit("http://a.example/", m_store));
    ASSERT_TRUE(m_history.commit("http://b.example/", m_store));
    ASSERT_TRUE(m_history.clear(m_store));
    EXPECT_TRUE(m_history.entries().empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(reloaded().empty());
}

} // namespace
} // namespace vorrabine
