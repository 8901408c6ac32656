#include "crawl/page_link_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

PageLinks Sample()
{
    PageLinks links;
    links.title = "Tab\there, line\nthere, back\\slash";
    links.noFollow = true;
    links.bases = {"http://h/doc/"};
    links.links.push_back({"a.html", 0, 0, FoundPageLink::Written::File, 0x3a9c01d2});
    links.links.push_back({"http://x/p.gif#top", 0x10, 1, FoundPageLink::Written::Url, 0});
    links.links.push_back({"s\t.css", 0x10000, 1, FoundPageLink::Written::Nothing, 0});
    return links;
}

TEST(PageLinksText, WhatIsWrittenReadsBackTheSame)
{
    const PageLinks sample = Sample();
    const std::optional<PageLinks> read = ReadPageLinks(WritePageLinks(sample));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, sample.title);
    EXPECT_TRUE(read->noFollow);
    EXPECT_EQ(read->bases, sample.bases);
    ASSERT_EQ(read->links.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read->links[i].text, sample.links[i].text);
        EXPECT_EQ(read->links[i].addFlags, sample.links[i].addFlags);
        EXPECT_EQ(read->links[i].base, sample.links[i].base);
        EXPECT_EQ(read->links[i].written, sample.links[i].written);
    }
    EXPECT_EQ(read->links[0].pathHash, 0x3a9c01d2u);
}

TEST(PageLinksText, ADamagedLineRejectsThePage)
{
    const char* damaged[] = {
        "L\t0\t-\ta.html",            // cut off before its line end
        "L\t0\t-\t\n",                // no link
        "L\tzz\t-\ta.html\n",         // flags not hex
        "L\t0\tX\ta.html\n",          // unknown written form
        "L\t0\tF\ta.html\n",          // file without its hash
        "L\t0\tF123456789\ta.html\n", // hash past 32 bits
        "L\t0\t-\ta\\q.html\n",       // unknown escape
        "L\t0\t-\ta.html\\\n",        // escape at the end
        "B\t\n",                      // empty base
        "N\textra\n",                 // a field after the mark
        "Q\tsomething\n",             // unknown line
        "T\ta\tb\n",                  // raw tab in a field
    };
    for (const char* text : damaged)
        EXPECT_FALSE(ReadPageLinks(text)) << text;
    EXPECT_TRUE(ReadPageLinks(""));
    EXPECT_TRUE(ReadPageLinks("L\t110\tFffffffff\tmovie.swf\n"));
}

// Each case runs with the links of the run held in memory and with them kept in a file.
class PageLinkStoreTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.path() / "h");
        write("<a href=a.html>a</a>");
    }

    void write(const std::string& text) { std::ofstream(page, std::ios::binary | std::ios::trunc) << text; }

    TempDir folder;
    const std::string page = folder.str() + "/h/index.html";
};

TEST_P(PageLinkStoreTest, LinksCountOnlyForTheCopyTheyWereFoundIn)
{
    {
        PageLinkStore store;
        store.load(folder.str(), 3, GetParam());
        store.keep(page, Sample());
        store.keep(folder.str() + "/../elsewhere.html", Sample());
        ASSERT_TRUE(store.save());
    }
    PageLinkStore store;
    store.load(folder.str(), 3, GetParam());
    const std::optional<PageLinks> read = store.linksOf(page);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->links.size(), 3u);

    PageLinkStore otherOptions;
    otherOptions.load(folder.str(), 1, GetParam());
    EXPECT_FALSE(otherOptions.linksOf(page)) << "kept for other scanning options";

    // Rewritten with the same size and times: still another file.
    const fs::file_time_type time = fs::last_write_time(page);
    write("<a href=b.html>b</a>");
    fs::last_write_time(page, time);
    EXPECT_FALSE(store.linksOf(page));
    fs::remove(page);
    EXPECT_FALSE(store.linksOf(page));
}

// An update that takes a page's links from the list keeps the list as it is; links that
// differ from those listed, or a mended copy, have it written again.
TEST_P(PageLinkStoreTest, TheListIsWrittenAgainOnlyWhenALinkChanged)
{
    {
        PageLinkStore first;
        first.load(folder.str(), 3, GetParam());
        first.keep(page, Sample());
        ASSERT_TRUE(first.save());
    }
    const fs::path list = folder.path() / std::string(PageLinkStore::FileName);
    const fs::file_time_type longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    struct Case {
        const char* name;
        bool changeLinks;
        bool mend;
        bool rewritten;
    };
    for (const Case c : {Case{"same links", false, false, false}, Case{"another link", true, false, true},
                         Case{"mended copy", false, true, true}}) {
        SCOPED_TRACE(c.name);
        fs::last_write_time(list, longAgo);
        PageLinkStore store;
        store.load(folder.str(), 3, GetParam());
        std::optional<PageLinks> links = store.linksOf(page);
        ASSERT_TRUE(links);
        if (c.changeLinks)
            links->links.pop_back();
        store.keep(page, *links);
        if (c.mend)
            store.settle(page, [](LinkRecord&) -> std::optional<std::uint32_t> { return 7; });
        ASSERT_TRUE(store.save());
        EXPECT_EQ(fs::last_write_time(list) != longAgo, c.rewritten);
        if (c.changeLinks) {
            // Put the sample back for the next case.
            store.keep(page, Sample());
            ASSERT_TRUE(store.save());
        }
    }
}

TEST_P(PageLinkStoreTest, SettlingFollowsTheMendedCopy)
{
    PageLinkStore store;
    store.load(folder.str(), 3, GetParam());
    PageLinks links = Sample();
    LinkRecord* const target = reinterpret_cast<LinkRecord*>(&links); // only compared
    for (FoundPageLink& link : links.links)
        link.target = target;
    store.keep(page, std::move(links));
    write("<a href=a.html>mended</a>");
    store.settle(page, [&](LinkRecord& record) -> std::optional<std::uint32_t> {
        EXPECT_EQ(&record, target);
        return 7;
    });
    ASSERT_TRUE(store.save());

    PageLinkStore reloaded;
    reloaded.load(folder.str(), 3, GetParam());
    const std::optional<PageLinks> read = reloaded.linksOf(page);
    ASSERT_TRUE(read) << "stamped after mending";
    EXPECT_EQ(read->links[0].written, FoundPageLink::Written::File);
    EXPECT_EQ(read->links[0].pathHash, 7u);
    EXPECT_EQ(read->links[1].written, FoundPageLink::Written::File) << "a URL became the file";
    EXPECT_EQ(read->links[2].written, FoundPageLink::Written::Nothing);

    // Links read from the list know no targets: a mended copy loses them.
    const fs::path list = folder.path() / std::string(PageLinkStore::FileName);
    ASSERT_NE(readFile(list).find("\th/index.html\t"), std::string::npos);
    reloaded.settle(page, [](LinkRecord&) -> std::optional<std::uint32_t> { return std::nullopt; });
    ASSERT_TRUE(reloaded.save());
    EXPECT_EQ(readFile(list).find("\th/index.html\t"), std::string::npos);
}

// A crawl that dies before it writes the list leaves the links it kept in the kept file;
// the next run takes them in (as far as they are whole) and the list then holds them.
TEST(PageLinkStoreKeptFile, LinksOfARunThatDiedAreTakenInByTheNext)
{
    TempDir folder;
    fs::create_directories(folder.path() / "h");
    std::vector<std::string> pages;
    for (const char* name : {"a.html", "b.html", "c.html"}) {
        pages.push_back(folder.str() + "/h/" + name);
        std::ofstream(pages.back(), std::ios::binary) << "<a href=x.html>" << name << "</a>";
    }
    const fs::path kept = folder.path() / std::string(PageLinkStore::KeptFileName);
    const fs::path list = folder.path() / std::string(PageLinkStore::FileName);
    {
        PageLinkStore died;
        died.load(folder.str(), 3, true);
        for (const std::string& page : pages)
            died.keep(page, Sample());
        ASSERT_TRUE(fs::exists(kept));
    }
    ASSERT_FALSE(fs::exists(list));
    // The last entry torn by the crash.
    fs::resize_file(kept, fs::file_size(kept) - 5);

    PageLinkStore next;
    next.load(folder.str(), 3, true);
    EXPECT_TRUE(next.linksOf(pages[0]));
    EXPECT_TRUE(next.linksOf(pages[1]));
    EXPECT_FALSE(next.linksOf(pages[2])) << "its entry was torn";
    ASSERT_TRUE(next.save());
    EXPECT_FALSE(fs::exists(kept)) << "the list holds it all";
    PageLinkStore reloaded;
    reloaded.load(folder.str(), 3, false);
    const std::optional<PageLinks> read = reloaded.linksOf(pages[1]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->links.size(), Sample().links.size());

    // Kept for other scanning options: not taken in.
    {
        PageLinkStore died;
        died.load(folder.str(), 1, true);
        died.keep(pages[2], Sample());
    }
    fs::remove(list);
    PageLinkStore other;
    other.load(folder.str(), 3, true);
    EXPECT_FALSE(other.linksOf(pages[2]));
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndInAFile, PageLinkStoreTest, ::testing::Bool());

} // namespace
} // namespace vorrabine::test
