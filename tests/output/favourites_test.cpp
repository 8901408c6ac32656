/*
 * Tests reading, numbering and adding favourites in a folder under the user's data directory. Each
 * test gets a fresh temporary data folder through XDG_DATA_HOME, and the fixture works out the
 * favourites folder path before the test body runs. The tests write .url files and call
 * ReadFavourites, which builds a tree of entries plus a flat URL list. They check three things:
 * command numbers start at 33000 and index into that list in walking order, a callback can cancel
 * the walk, and AddFavourite turns titles into file names inside the folder.
 */
#include "output/favourites.h"
#include "output/internet_shortcut.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

// Builds the smallest shortcut text, with CRLF line ends, that resolves to the given URL.
std::string Shortcut(const std::string& url)
{
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

class FavouritesTest : public ::testing::Test {
protected:
    test::TempDir data;
    // Members are initialised in declaration order. This one sits after data, so the override
    // names the temporary folder, and before folder, so FavouritesFolder already sees it.
    test::ScopedEnvironment xdg{"XDG_DATA_HOME", data.str()};
    const std::string folder = FavouritesFolder();
};

TEST_F(FavouritesTest, TheFolderLiesInTheUsersDataFolderAndIsMadeOnFirstUse)
{
    // The path is only worked out here; the folder does not exist until EnsureFavouritesFolder
    // makes it.
    EXPECT_EQ(folder, data.str() + "/Vorrabine/Favourites");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(EnsureFavouritesFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    {
        // A relative XDG_DATA_HOME is ignored, and the path falls back to HOME plus .local/share.
        test::ScopedEnvironment relative("XDG_DATA_HOME", "not/absolute");
        test::ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(FavouritesFolder(), "/home/someone/.local/share/Vorrabine/Favourites");
    }
}

TEST_F(FavouritesTest, ASubFolderBecomesASubMenuAndUnreadableShortcutsKeepTheNumbersAligned)
{
    const fs::path root(folder);
    writeFile(root / "alpha.url", Shortcut("http://alpha.example/"));
    // Unreadable, empty-URL and oversized shortcuts still become entries and take a number with an
    // empty URL, so the numbers after them do not shift.
    writeFile(root / "Broken.url", "\x01\x02 no section at all");
    writeFile(root / "news" / "daily.url", Shortcut("http://daily.example/"));
    writeFile(root / "news" / "empty.url", "[InternetShortcut]\r\nURL=\r\n");
    writeFile(root / "news" / "weekly.url", Shortcut("http://weekly.example/"));
    writeFile(root / "Oversized.url", Shortcut("http://big.example/") + std::string(kMaxShortcutFileBytes, ' '));
    writeFile(root / "zeta.url", Shortcut("http://zeta.example/"));
    // Files whose names start with a dot are left out, so only six top-level entries are expected.
    writeFile(root / ".hidden.url", Shortcut("http://hidden.example/"));
    // A link to a folder is an item whose URL is the folder's canonical path, not a sub-menu.
    fs::create_symlink(root / "news", root / "news link");

    const FavouritesList list = ReadFavourites(folder);
    ASSERT_EQ(list.entries.size(), 6u);
    // Names are sorted without regard to case, so Broken falls between alpha and news and
    // Oversized comes before zeta; news, being shorter, comes before news link.
    const char* names[] = {"alpha", "Broken", "news", "news link", "Oversized", "zeta"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(list.entries[i].name, names[i]) << i;
    const FavouriteEntry& news = list.entries[2];
    ASSERT_TRUE(news.folder);
    ASSERT_EQ(news.children.size(), 3u);
    EXPECT_EQ(news.children[0].name, "daily");
    EXPECT_FALSE(list.entries[3].folder) << "a link is an item, never a folder to walk into";

    // Building order: alpha, Broken, news/daily, news/empty, news/weekly, news link, Oversized, zeta.
    const std::vector<std::string> urls = {"http://alpha.example/",
                                           "",
                                           "http://daily.example/",
                                           "",
                                           "http://weekly.example/",
                                           fs::canonical(root / "news").string(),
                                           "",
                                           "http://zeta.example/"};
    EXPECT_EQ(list.urls, urls);
    // A command minus 33000 is the index into urls. news/weekly is the fifth URL and gets 33004;
    // zeta is the eighth and gets 33007.
    EXPECT_EQ(list.entries[0].command, 33000);
    EXPECT_EQ(list.entries[1].command, 33001);
    EXPECT_EQ(news.children[2].command, 33004);
    EXPECT_EQ(list.entries[5].command, 33007);
    EXPECT_EQ(FavouriteUrl(list, 33007), "http://zeta.example/");
    // A number whose URL is empty, or one outside 33000 to 33007, gives an empty string.
    EXPECT_EQ(FavouriteUrl(list, 33001), "");
    EXPECT_EQ(FavouriteUrl(list, 33008), "");
    EXPECT_EQ(FavouriteUrl(list, 32999), "");
}

TEST_F(FavouritesTest, FiftyFavouritesEndAt33049AndCancellingStopsAtEveryLevel)
{
    const fs::path root(folder);
    for (int i = 0; i < 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "site%02d.url", i);
        // The garbage file at index 7 still takes a number, so fifty files give fifty URLs and the
        // last number is 33000 + 49.
        writeFile(root / name,
                  i == 7 ? std::string("garbage") : Shortcut("http://site" + std::to_string(i) + ".example/"));
    }
    const FavouritesList all = ReadFavourites(folder);
    ASSERT_EQ(all.urls.size(), 50u);
    EXPECT_EQ(all.entries.back().command, 33049);
    EXPECT_EQ(FavouriteUrl(all, 33049), "http://site49.example/");
    EXPECT_FALSE(all.cancelled);

    writeFile(root / "a-folder" / "inner.url", Shortcut("http://inner.example/"));
    writeFile(root / "a-folder" / "second.url", Shortcut("http://second.example/"));
    std::vector<std::string> seen;
    // The callback gets a running count and the name of each folder or item as the walk reaches
    // it; returning false cancels the walk.
    const FavouritesList cut = ReadFavourites(folder, [&seen](int count, const std::string& name) {
        seen.push_back(std::to_string(count) + " " + name);
        return count < 2;
    });
    EXPECT_TRUE(cut.cancelled);
    // a-folder sorts before the site files, so the walk enters it first and cancels on inner. The
    // folder entry stays but keeps no children, and no URL is collected.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 a-folder", "2 inner"}));
    ASSERT_EQ(cut.entries.size(), 1u);
    EXPECT_TRUE(cut.entries[0].children.empty());
    EXPECT_TRUE(cut.urls.empty());
}

TEST_F(FavouritesTest, AnAddedFavouriteHasASafeNameInsideTheFolder)
{
    struct Case {
        std::string title;
        std::string url;
        std::string file;
    };
    // Each row names the exact file AddFavourite must write. Characters a file name cannot hold
    // are replaced, and leading dots are dropped, so ../../escape becomes -..-escape. An empty
    // title falls back to the sanitised URL, an all-dot title to Favourite, and a long title is
    // cut to MaxFavouriteNameBytes.
    const Case cases[] = {
        {"News: a/b <today>?", "http://news.example/", "News; a-b {today} .url"},
        {"../../escape", "http://escape.example/", "-..-escape.url"},
        {"", "http://untitled.example/a?b", "http;--untitled.example-a b.url"},
        {"...", "http://dots.example/", "Favourite.url"},
        {".profile", "http://dot.example/", "profile.url"},
        {std::string(300, 'x'), "http://long.example/", std::string(MaxFavouriteNameBytes, 'x') + ".url"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(AddFavourite(folder, c.title, c.url)) << c.title;
        const fs::path written = fs::path(folder) / c.file;
        ASSERT_TRUE(fs::is_regular_file(written)) << c.title;
        // Comparing canonical parents shows that no title leads out of the folder.
        EXPECT_EQ(fs::canonical(written).parent_path(), fs::canonical(folder)) << c.title;
        EXPECT_EQ(ResolveShortcut(written.string()), c.url) << c.title;
    }
    // This call, whose title and URL both hold line breaks, is refused, and the count below shows
    // it wrote nothing.
    EXPECT_FALSE(AddFavourite(folder, "two\nlines", "http://a.example/\r\nURL=http://b.example/"));
    EXPECT_EQ(ReadFavourites(folder).urls.size(), std::size(cases));
}

} // namespace
} // namespace vorrabine
