/*
 * Checks the list that pairs saved page paths with the live URLs they link to. ReadLiveLinkLines
 * parses its tab-separated text, and LiveLinkCopies loads the list from a save folder, takes a URL
 * set per page and writes it back. Paths are relative to the save folder in the file and absolute
 * in memory, and each set is sorted without duplicates.
 */
#include "crawl/live_link_copies.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

using Map = LiveLinkCopies::Map;

TEST(LiveLinkCopies, LinesNamingPathsOutsideTheFolderOrMissingAFieldAreIgnored)
{
    struct Case {
        std::string text;
        Map copies;
    };
    // A line is dropped if it has no tab, an empty field, a third field or a trailing carriage
    // return. Paths that climb out, start at / or start with ./ are dropped too. A backslash is
    // kept as a name character, and the last line needs no line feed.
    const Case cases[] = {
        {"a/b.html\thttp://h/x\na/b.html\thttp://h/y\n", {{"a/b.html", {"http://h/x", "http://h/y"}}}},
        {"a.html\thttp://h/x\na.html\thttp://h/x", {{"a.html", {"http://h/x"}}}},
        {"no tab\n\thttp://h/x\na.html\t\na.html\n", {}},
        {"../up.html\thttp://h/x\n/etc/passwd\thttp://h/x\na/../../b\thttp://h/x\n./a\thttp://h/x\n", {}},
        {"a\\b.html\thttp://h/x\n"
         "c.html\thttp://h/x\t y\n"
         "d.html\thttp://h/x\r\n",
         {{"a\\b.html", {"http://h/x"}}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLiveLinkLines(c.text), c.copies) << c.text;
}

TEST(LiveLinkCopies, TheListIsWrittenWhenItChangesAndReadByTheNextRun)
{
    TempDir folder;
    const std::string root = folder.str();
    const std::string list = root + "/" + std::string(LiveLinkCopies::FileName);
    const std::string page = root + "/h/index.html";
    LiveLinkCopies first;
    first.load(root);
    // Duplicate URLs collapse and the file lists them sorted. A page outside the root and a page
    // with no URLs are not written.
    first.set(page, {"http://h/b", "http://h/a", "http://h/b"});
    first.set("/elsewhere/x.html", {"http://h/a"});
    first.set(root + "/h/none.html", {});
    ASSERT_TRUE(first.save());
    std::ifstream in(list, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "h/index.html\thttp://h/a\nh/index.html\thttp://h/b\n");

    LiveLinkCopies next;
    next.load(root);
    EXPECT_EQ(next.copies(), (Map{{page, {"http://h/a", "http://h/b"}}}));
    const auto written = fs::last_write_time(list);
    next.set(page, {"http://h/a", "http://h/b"});
    ASSERT_TRUE(next.save());
    EXPECT_EQ(fs::last_write_time(list), written) << "an unchanged list is not written";
    next.set(page, {});
    ASSERT_TRUE(next.save());
    EXPECT_FALSE(fs::exists(list)) << "an empty list leaves no file";
    EXPECT_FALSE(fs::exists(list + ".new"));
}

} // namespace
} // namespace vorrabine::test
