/*
 * Tests turning page titles into file names, writing .url shortcut files and resolving shortcuts
 * back to their targets. SanitiseFileName replaces characters a file name cannot hold and trims
 * outer whitespace. WriteInternetShortcut takes a name that is already clean, refuses any that
 * would leave the folder, and creates the folder if needed. ResolveShortcut reads .url and
 * .desktop files and follows symbolic links, giving nothing for anything it cannot read.
 */
#include "output/internet_shortcut.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

TEST(SanitiseFileNameTest, ReplacesWhatAFileNameCannotHold)
{
    struct Case {
        std::string title;
        std::string name;
    };
    // Outer whitespace is trimmed first, so a space made from a trailing ? or \x7F stays. Colon
    // becomes a semicolon, slashes become hyphens, angle brackets become braces, a double quote
    // becomes a single quote, * becomes x and | becomes !. Question marks, control characters and
    // NUL become spaces.
    const Case cases[] = {
        {"News: a/b <today>?", "News; a-b {today} "},
        {"  \t Plain title \r\n", "Plain title"},
        {"\"Quoted\" * | back\\slash", "'Quoted' x ! back-slash"},
        {"../../x", "..-..-x"},
        {"a/b", "a-b"},
        {"What?", "What "},
        {"line\nbreak\x7F", "line break "},
        {std::string("nul\0byte", 8), "nul byte"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SanitiseFileName(c.title), c.name);
    }
}

class InternetShortcutTest : public testing::Test {
protected:
    test::TempDir m_dir;
};

TEST_F(InternetShortcutTest, WritesAShortcutThatResolvesToItsTarget)
{
    const std::string folder = m_dir.str();
    const std::string target = "/home/me/Sites/www.example.com/index.html";
    ASSERT_TRUE(WriteInternetShortcut(folder, "Example Home", target));

    const fs::path file = m_dir.path() / "Example Home.url";
    // The file is named from the title plus .url, and holds an [InternetShortcut] section with LF
    // line ends.
    EXPECT_EQ(test::readFile(file), "[InternetShortcut]\nURL=" + target + "\n");
    EXPECT_EQ(ResolveShortcut(file.string()), target);

    // Writing again replaces it and leaves no temporary file behind.
    ASSERT_TRUE(WriteInternetShortcut(folder + "/", "Example Home", "http://example.com/"));
    // The folder given with a trailing slash names the same file, which now resolves to the new
    // URL.
    EXPECT_EQ(ResolveShortcut(file.string()), "http://example.com/");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
}

TEST_F(InternetShortcutTest, CreatesTheFolderAndStaysInIt)
{
    const fs::path folder = m_dir.path() / "save" / "root";
    // Missing parent folders are made, and the sanitised names hold hyphens instead of slashes, so
    // both files land directly in root.
    ASSERT_TRUE(WriteInternetShortcut(folder.string(), SanitiseFileName("../../x"), "t"));
    EXPECT_TRUE(fs::exists(folder / "..-..-x.url"));
    ASSERT_TRUE(WriteInternetShortcut(folder.string(), SanitiseFileName("a/b"), "t"));
    EXPECT_TRUE(fs::exists(folder / "a-b.url"));
    // Four entries in all: save, root and the two shortcut files.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(m_dir.path()), fs::recursive_directory_iterator()), 4);
}

TEST_F(InternetShortcutTest, RefusesNamesAndTargetsThatWouldEscapeOrBreakTheFile)
{
    const fs::path folder = m_dir.path() / "site";
    // Unlike SanitiseFileName, the writer refuses rather than repairs a name with slashes, parent
    // parts or NUL bytes, or an empty name. It also refuses a target with a line break that would
    // add a second URL line.
    EXPECT_FALSE(WriteInternetShortcut(folder.string(), "../escape", "t"));
    EXPECT_FALSE(WriteInternetShortcut(folder.string(), "a/b", "t"));
    EXPECT_FALSE(WriteInternetShortcut(folder.string(), "", "t"));
    EXPECT_FALSE(WriteInternetShortcut(folder.string(), std::string("a\0b", 3), "t"));
    EXPECT_FALSE(WriteInternetShortcut(folder.string(), "name", "http://x/\nURL=http://evil/"));
    // An empty folder path is refused too.
    EXPECT_FALSE(WriteInternetShortcut("", "name", "t"));
    // The refusals wrote nothing: no file beside the folder and no sub-folder from the slash.
    EXPECT_FALSE(fs::exists(m_dir.path() / "escape.url"));
    EXPECT_FALSE(fs::exists(folder / "a"));

    // A folder that cannot be created (a file stands in its way).
    test::writeFile(m_dir.path() / "file", "x");
    // Creating the folder fails when a path component is a regular file, and the write reports
    // that failure.
    EXPECT_FALSE(WriteInternetShortcut((m_dir.path() / "file" / "sub").string(), "name", "t"));
}

TEST_F(InternetShortcutTest, ReadsTheUrlOfShortcutsWrittenElsewhere)
{
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> target;
    };
    // Section and key names match without regard to case and with blanks around them, and a
    // leading UTF-8 byte order mark is skipped. Only the URL in [InternetShortcut] counts, and the
    // first one wins. An empty URL or a missing section gives nothing, and a URL longer than
    // kMaxShortcutUrlChars is cut to that length.
    const Case cases[] = {
        {"windows form",
         "[DEFAULT]\r\nBASEURL=http://base/\r\n[InternetShortcut]\r\nURL=http://example.com/\r\nIconIndex=0\r\n",
         "http://example.com/"},
        {"case and blanks", "\xEF\xBB\xBF[ internetshortcut ]\n  url = http://example.com/a b \n",
         "http://example.com/a b"},
        {"key in another section", "[Other]\nURL=http://wrong/\n[InternetShortcut]\nURL=http://right/\n",
         "http://right/"},
        {"first of two", "[InternetShortcut]\nURL=http://first/\nURL=http://second/\n", "http://first/"},
        {"empty URL", "[InternetShortcut]\nURL=\n", std::nullopt},
        {"no section", "URL=http://example.com/\n", std::nullopt},
        {"binary", std::string("\x00\x01\x02[Internet", 12), std::nullopt},
        {"overlong URL cut", "[InternetShortcut]\nURL=" + std::string(600, 'u') + "\n",
         std::string(kMaxShortcutUrlChars, 'u')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir.path() / "link.url";
        test::writeFile(file, c.content);
        EXPECT_EQ(ResolveShortcut(file.string()), c.target);
    }
    // A missing file or a folder gives nothing.
    EXPECT_EQ(ResolveShortcut((m_dir.path() / "missing.url").string()), std::nullopt);
    EXPECT_EQ(ResolveShortcut(m_dir.str()), std::nullopt);

    const fs::path big = m_dir.path() / "big.url";
    test::writeFile(big, "[InternetShortcut]\nURL=http://x/\n" + std::string(kMaxShortcutFileBytes, ' '));
    // The cap counts the whole file, so a valid shortcut padded past kMaxShortcutFileBytes is
    // refused.
    EXPECT_EQ(ResolveShortcut(big.string()), std::nullopt);
}

TEST_F(InternetShortcutTest, SymbolicLinksAndDesktopLinksResolveAsShellLinks)
{
    const fs::path folder = m_dir.path() / "My Site";
    fs::create_directory(folder);
    const fs::path link = m_dir.path() / "site-link";
    fs::create_directory_symlink(folder, link);
    // A link to a folder resolves to the folder's canonical path.
    EXPECT_EQ(ResolveShortcut(link.string()), fs::canonical(folder).string());

    // A link to a shortcut names the shortcut file, not its URL.
    const fs::path shortcut = m_dir.path() / "a.url";
    test::writeFile(shortcut, "[InternetShortcut]\nURL=http://example.com/\n");
    const fs::path shortcutLink = m_dir.path() / "b.url";
    fs::create_symlink(shortcut, shortcutLink);
    EXPECT_EQ(ResolveShortcut(shortcutLink.string()), fs::canonical(shortcut).string());

    const fs::path web = m_dir.path() / "web.desktop";
    test::writeFile(web, "[Desktop Entry]\nType=Link\nName=Example\nURL=http://example.com/\n");
    // A .desktop file counts only with Type=Link. An http URL is returned as it stands, and a file
    // URL becomes a decoded local path, so %20 becomes a space.
    EXPECT_EQ(ResolveShortcut(web.string()), "http://example.com/");

    const fs::path local = m_dir.path() / "local.desktop";
    test::writeFile(local, "[Desktop Entry]\nType=Link\nURL=file:///home/me/My%20Site\n");
    EXPECT_EQ(ResolveShortcut(local.string()), "/home/me/My Site");

    const fs::path app = m_dir.path() / "app.desktop";
    test::writeFile(app, "[Desktop Entry]\nType=Application\nExec=firefox\nURL=http://no/\n");
    // An application entry is not a link, so its URL key is ignored.
    EXPECT_EQ(ResolveShortcut(app.string()), std::nullopt);
}

} // namespace
} // namespace vorrabine
