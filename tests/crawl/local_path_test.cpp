/*
 * Tests MakeLocalPath, which turns the host and object part of a URL into a path under the save
 * root, and RelativeReference, which rewrites a link between two local paths. Each naming case is
 * also checked with staysUnder. That proves every expected name sits below the root, with no
 * component that could climb out or exceed the component limit.
 */
#include "crawl/crawl_context.h"
#include "crawl/local_path.h"
#include "crawl/relative_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorrabine {
namespace {

LocalNamingOptions defaults(std::string root = "/save")
{
    LocalNamingOptions options;
    options.saveFolder = std::move(root);
    options.saveToDisk = false;
    return options;
}

std::string pathOf(std::string_view hostAndObject, const LocalNamingOptions& options, std::string_view contentType = {},
                   bool embedded = false)
{
    const auto made = MakeLocalPath(hostAndObject, options, contentType, embedded);
    return made ? made->path : std::string("<none>");
}

// Under root, and no component that could climb out of it.
::testing::AssertionResult staysUnder(const std::string& root, const std::string& path)
{
    // The raw prefix alone would pass root/../x, so the lexically normal form is checked against
    // root/ as well.
    if (path.rfind(root + "/", 0) != 0)
        return ::testing::AssertionFailure() << path << " does not start with " << root << "/";
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    if (normal.string().rfind(root + "/", 0) != 0)
        return ::testing::AssertionFailure() << path << " normalises to " << normal;
    for (const auto& part : std::filesystem::path(path)) {
        if (part == ".." || part == ".")
            return ::testing::AssertionFailure() << path << " has a component " << part;
        if (part.string().size() > MaxPathComponentBytes)
            return ::testing::AssertionFailure() << path << " has a component longer than 255 bytes";
    }
    return ::testing::AssertionSuccess();
}

TEST(LocalPath, NamingRulesWithDefaultSettings)
{
    struct Case {
        const char* hostAndObject;
        const char* contentType;
        bool embedded;
        const char* expected;
    };
    // A trailing slash names index.html. The endings .asp, .asmx, .aspx and .php become .html in
    // any case and in folder names too, but a query keeps .php and turns ? into _. A name with no
    // extension gets .html unless it is embedded, and a content type supplies the extension with
    // its slashes made _. Reserved characters, tab and line feed become _, and backslashes become
    // folder separators.
    const Case cases[] = {
        {"www.x.com/", "", false, "/save/www.x.com/index.html"},
        {"www.x.com/a/", "", false, "/save/www.x.com/a/index.html"},
        {"www.x.com/a/page.asp", "", false, "/save/www.x.com/a/page.html"},
        {"www.x.com/a/page.ASP", "", false, "/save/www.x.com/a/page.html"},
        {"www.x.com/svc.asmx", "", false, "/save/www.x.com/svc.html"},
        {"www.x.com/p.aspx", "", false, "/save/www.x.com/p.html"},
        {"www.x.com/x.php/y.php", "", false, "/save/www.x.com/x.html/y.html"},
        {"www.x.com/list.php?id=3&s=a", "", false, "/save/www.x.com/list.php_id=3&s=a"},
        {"www.x.com/my%20file.gif", "", true, "/save/www.x.com/my file.gif"},
        {"www.x.com/img/pic", "", true, "/save/www.x.com/img/pic"},
        {"www.x.com/about", "", false, "/save/www.x.com/about.html"},
        {"www.x.com/img/pic", "image/gif", true, "/save/www.x.com/img/pic.gif"},
        {"www.x.com/doc", "text/html", false, "/save/www.x.com/doc.html"},
        {"www.x.com/doc", "text/x/../../y", false, "/save/www.x.com/doc.x_.._.._y"},
        {"www.x.com/a*b?c'd\"e<f>g|h:i.txt", "", false, "/save/www.x.com/a_b_c_d_e_f_g_h_i.txt"},
        {"www.x.com/a\\b\\c.htm", "", false, "/save/www.x.com/a/b/c.htm"},
        {"www.x.com/tab\there\nnl.htm", "", false, "/save/www.x.com/tab_here_nl.htm"},
    };
    const auto options = defaults();
    for (const Case& c : cases) {
        EXPECT_EQ(pathOf(c.hostAndObject, options, c.contentType, c.embedded), c.expected) << c.hostAndObject;
        EXPECT_TRUE(staysUnder("/save", pathOf(c.hostAndObject, options, c.contentType, c.embedded)));
    }
}

TEST(LocalPath, StyleSheetExtensionMarksTheRecordKind)
{
    const auto options = defaults();
    // The .css extension marks a style sheet whatever its case, and the name keeps that case. A
    // folder named css does not count.
    const auto sheet = MakeLocalPath("www.x.com/s/Main.CSS", options, {}, false);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isStyleSheet);
    EXPECT_EQ(sheet->path, "/save/www.x.com/s/Main.CSS");
    const auto page = MakeLocalPath("www.x.com/css/page.htm", options, {}, false);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isStyleSheet);
}

TEST(LocalPath, FlagsChangeTheName)
{
    auto options = defaults();
    options.renameScriptPages = false;
    // With renameScriptPages off, a folder URL gets an empty name plus .html, while script
    // extensions are still renamed.
    EXPECT_EQ(pathOf("www.x.com/dir/", options), "/save/www.x.com/dir/.html");
    EXPECT_EQ(pathOf("www.x.com/page.asp", options),
              "/save/www.x.com/page.html"); // script pages are renamed whatever the flag says

    options = defaults();
    options.fullPaths = false;
    // Without full paths only the leaf name stays, so pages of the same name in two folders share
    // one path. A folder URL without renaming gets no name at all.
    EXPECT_EQ(pathOf("www.x.com/a/page.html", options), "/save/page.html");
    EXPECT_EQ(pathOf("www.x.com/b/page.html", options), "/save/page.html");
    EXPECT_EQ(pathOf("www.x.com/dir/", options), "/save/index.html");
    options.renameScriptPages = false;
    EXPECT_EQ(pathOf("www.x.com/dir/", options), "<none>");

    options = defaults();
    options.addHtmlExtension = false;
    EXPECT_EQ(pathOf("www.x.com/about", options), "/save/www.x.com/about");

    options = defaults("/save/");
    // A trailing slash on the save folder is not doubled.
    EXPECT_EQ(pathOf("www.x.com/a.htm", options), "/save/www.x.com/a.htm");

    options = defaults();
    options.dateInFolderName = true;
    options.dateSuffix = "_2024_03_09";
    // dateInFolderName appends the suffix to the save folder's own name rather than adding a
    // folder below it.
    EXPECT_EQ(SaveRoot(options), "/save_2024_03_09");
    EXPECT_EQ(pathOf("www.x.com/a.htm", options), "/save_2024_03_09/www.x.com/a.htm");

    // Without a save folder the path stays relative instead of starting at "/".
    EXPECT_EQ(pathOf("www.x.com/a.htm", defaults("")), "www.x.com/a.htm");
}

TEST(LocalPath, HostileUrlsStayUnderTheSaveRoot)
{
    const char* hostile[] = {
        "www.x.com/../../etc/passwd",
        "www.x.com/a/../../../../etc/passwd",
        "../../../etc/passwd",
        "..",
        ".",
        "www.x.com/..",
        "www.x.com/.",
        "www.x.com/%2e%2e/%2e%2e/etc",
        "www.x.com/a\\..\\..\\..\\etc\\shadow",
        "www.x.com/..\\..\\x",
        "www.x.com//..//..//x",
        "www.x.com/./././x",
        "\\..\\..\\x",
        "/../x",
    };
    // Some of these URLs may get no path. Any that do get one must stay under the root with either
    // setting of fullPaths.
    for (const bool fullPaths : {true, false}) {
        auto options = defaults();
        options.fullPaths = fullPaths;
        for (const char* url : hostile) {
            const auto made = MakeLocalPath(url, options, {}, false);
            if (made) {
                EXPECT_TRUE(staysUnder("/save", made->path)) << url;
            }
        }
    }
    // A .. or . component is kept as a name by prefixing _. Backslashes first become separators,
    // and a non-embedded leaf with no extension still gets .html.
    EXPECT_EQ(pathOf("www.x.com/../../etc/passwd", defaults()), "/save/www.x.com/_../_../etc/passwd.html");
    EXPECT_EQ(pathOf("www.x.com/a\\..\\b.gif", defaults(), {}, true), "/save/www.x.com/a/_../b.gif");
    EXPECT_EQ(pathOf("www.x.com/./x.gif", defaults(), {}, true), "/save/www.x.com/_./x.gif");
}

TEST(LocalPath, LongComponentsAreShortenedTheSameWayEveryTime)
{
    const auto options = defaults();
    const std::string longName(300, 'a');
    // A leaf of over 300 bytes is over the component limit. It is shortened the same way on every
    // call, keeping its start and its .gif extension, and a different tail gives a different short
    // name.
    const std::string first = pathOf("www.x.com/d/" + longName + ".gif", options, {}, true);
    EXPECT_TRUE(staysUnder("/save", first));
    EXPECT_EQ(first, pathOf("www.x.com/d/" + longName + ".gif", options, {}, true));
    const std::string leaf = std::filesystem::path(first).filename().string();
    EXPECT_LE(leaf.size(), MaxPathComponentBytes);
    EXPECT_EQ(leaf.substr(0, 10), "aaaaaaaaaa");
    EXPECT_EQ(leaf.substr(leaf.size() - 4), ".gif");

    // Same prefix, different tail: two names.
    const std::string other = pathOf("www.x.com/d/" + longName + "b.gif", options, {}, true);
    EXPECT_NE(first, other);

    // A long folder name and a long extension are shortened too.
    const std::string deep = pathOf("www.x.com/" + std::string(400, 'f') + "/x.php?" + std::string(400, 'q'), options);
    EXPECT_TRUE(staysUnder("/save", deep));
    EXPECT_EQ(deep, pathOf("www.x.com/" + std::string(400, 'f') + "/x.php?" + std::string(400, 'q'), options));

    // Short components stay as they are.
    EXPECT_EQ(pathOf("www.x.com/" + std::string(255, 'c') + "/a.gif", options, {}, true),
              "/save/www.x.com/" + std::string(255, 'c') + "/a.gif");
}

TEST(LocalPath, PathsLongerThanTheFileSystemTakesGetNoName)
{
    const auto options = defaults();
    std::string object = "www.x.com";
    // Folders of 200 bytes are added until the object alone reaches MaxLocalPathBytes, so with the
    // save root in front the path is over the limit and gets no name. Two 1000-byte components,
    // each shortened, still fit.
    while (object.size() < MaxLocalPathBytes)
        object += "/" + std::string(200, 'p');
    EXPECT_FALSE(MakeLocalPath(object, options, {}, false));
    // Long but within the limit is fine.
    EXPECT_TRUE(
        MakeLocalPath("www.x.com/" + std::string(1000, 'a') + "/" + std::string(1000, 'b'), options, {}, false));
}

TEST(RelativeReference, RewritesBetweenTwoLocalPaths)
{
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    // The result is relative to the folder of from and is compared component by component with
    // case. So h is no prefix of hh, and Host differs from host. A file: prefix in any case is
    // dropped from the target, backslashes in from count as separators and a fragment stays. When
    // from is empty, a URL or relative, the target comes back unchanged.
    const Case cases[] = {
        {"/s/h/a/b/page.html", "/s/h/a/c/x.gif", "../c/x.gif"},
        {"/s/h/a/page.html", "/s/h/a/x.gif", "x.gif"},
        {"/s/h/a/page.html", "/s/h/a/page.html", "page.html"},
        {"/s/h/a/b/page.html", "/s/h/a/x.html", "../x.html"},
        {"/s/h/a/page.html", "/s/h/a/sub/deeper/x.html", "sub/deeper/x.html"},
        {"/s/h/a/page.html", "/s/other/x.html", "../../other/x.html"},
        {"/s/h/p.html", "/s/h/q.html#top", "q.html#top"},
        {"/s/h/ab.html", "/s/h/a", "a"},
        {"/s/h/x", "/s/hh/y", "../hh/y"},
        {"/s/h/p.html", "file:///s/h/q.html", "q.html"},
        {"/s/h/p.html", "FILE:///s/h/q.html", "q.html"},
        {"\\s\\h\\p.html", "/s/h/q.html", "q.html"},
        {"/s/Host/p.html", "/s/host/q.html", "../host/q.html"},
        {"", "/s/h/q.html", "/s/h/q.html"},
        {"http://h/dir/", "/s/h/q.html", "/s/h/q.html"},
        {"a.html", "/s/h/q.html", "/s/h/q.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeReference(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

} // namespace
} // namespace vorrabine
