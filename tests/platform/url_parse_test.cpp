#include "platform/url_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace vorrabine {
namespace {

struct ParseCase {
    std::string url;
    std::string scheme;
    std::string host;
    std::string object;
    std::uint16_t port;
};

TEST(ParseUrl, SplitsHttpAndHttpsUrls)
{
    const ParseCase cases[] = {
        {"http://example.com/", "http", "example.com", "/", 80},
        {"http://example.com", "http", "example.com", "/", 80},
        {"https://example.com/a", "https", "example.com", "/a", 443},
        {"https://example.com:8443/a/b.html", "https", "example.com", "/a/b.html", 8443},
        {"http://example.com:8080", "http", "example.com", "/", 8080},
        {"HTTP://Example.COM/Path/File.HTML", "http", "Example.COM", "/Path/File.HTML", 80},
        {"http://example.com/search?q=a+b&x=%20", "http", "example.com", "/search?q=a+b&x=%20", 80},
        {"http://example.com/page.html#section", "http", "example.com", "/page.html", 80},
        {"http://example.com/page?x=1#section", "http", "example.com", "/page?x=1", 80},
        {"http://example.com/my file.html", "http", "example.com", "/my file.html", 80},
        {"http://example.com/a/../b/./c", "http", "example.com", "/b/c", 80},
        {"http://user:secret@example.com/x", "http", "example.com", "/x", 80},
        {"http://127.0.0.1:5000/x", "http", "127.0.0.1", "/x", 5000},
        {"http://[::1]:8080/x", "http", "[::1]", "/x", 8080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = ParseUrl(c.url);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->object, c.object);
        EXPECT_EQ(parts->port, c.port);
    }
}

TEST(ParseUrl, RefusesOtherSchemesAndBrokenUrls)
{
    const std::string refused[] = {
        "ftp://example.com/file.zip",
        "mailto:someone@example.com",
        "javascript:void(0)",
        "file:///etc/passwd",
        "news:comp.lang.c",
        "example.com/page.html", // no scheme: the caller puts "http://" in front
        "//example.com/page.html",
        "/page.html",
        "",
        "http://",
        "http://example.com:0/",
        "http://example.com:99999/",
        "http://example.com:port/",
        std::string("http://example.com/a\0b", 22),
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ParseUrl(url).has_value());
    }
}

TEST(ParseUrl, MissingSchemeParsesOnceHttpIsPutInFront)
{
    ASSERT_FALSE(ParseUrl("www.example.com/start.html").has_value());
    const auto parts = ParseUrl("http://www.example.com/start.html");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->host, "www.example.com");
    EXPECT_EQ(parts->object, "/start.html");
}

struct CombineCase {
    std::string relative;
    std::optional<std::string> expected;
};

TEST(CombineUrl, ResolvesAgainstThePage)
{
    const std::string base = "http://h.com/a/b/c.html?x=1#top";
    const CombineCase cases[] = {
        {"d.html", "http://h.com/a/b/d.html"},
        {"./d.html", "http://h.com/a/b/d.html"},
        {"../d.html", "http://h.com/a/d.html"},
        {"../../../../d.html", "http://h.com/d.html"},
        {"sub/", "http://h.com/a/b/sub/"},
        {"/root.html", "http://h.com/root.html"},
        {"http://other.org/x.html", "http://other.org/x.html"},
        {"https://other.org:444/x", "https://other.org:444/x"},
        {"//other.org/y", "http://other.org/y"},
        {"?a=1", "http://h.com/a/b/c.html?a=1"},
        {"#frag", "http://h.com/a/b/c.html?x=1#frag"},
        {"", "http://h.com/a/b/c.html?x=1"},
        {"d.html#sec", "http://h.com/a/b/d.html#sec"},
        {"my file.html", "http://h.com/a/b/my file.html"},
        {"\xC3\xA9t\xC3\xA9.html", "http://h.com/a/b/\xC3\xA9t\xC3\xA9.html"},
        {"x%20y.html", "http://h.com/a/b/x%20y.html"},
        {"  d.html\r\n", "http://h.com/a/b/d.html"},
        {"d\n.html", "http://h.com/a/b/d.html"},
        {"mailto:me@h.com", std::nullopt},
        {"javascript:go()", std::nullopt},
        {"a\x01"
         "b",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(CombineUrl(base, c.relative), c.expected);
    }
}

// Plain references take a quicker way than the others: every pair of these bases and
// references must come out of it exactly as out of the general resolver.
TEST(CombineUrl, PlainReferencesComeOutAsTheGeneralResolverSaysEverywhere)
{
    const char* bases[] = {"http://h.com/a/b/c.html?x=1#top",
                           "https://H.example:8443/dir/",
                           "http://h/",
                           "http://h",
                           "http://user:pw@h/a/b",
                           "http://h/a/b/c",
                           "http://[::1]:8080/a/b.html",
                           "http://h/a%20b/c.html",
                           "http://h/a/b/c.html?",
                           "/home/u/site/a.html",
                           "http://h/a/./b/../c/",
                           "HTTP://h/x/y",
                           "http://h:80/x/y",
                           "http://h/a b/\xC3\xA9/c",
                           "ftp://h/a/b",
                           "http://h/a?q#f",
                           "http://h/a/b/c#t/x",
                           "http:/%%s/h.c.html?/..",
                           "http://a/:file:a/:/",
                           "http://h//a/b"};
    const char* references[] = {"d.html",
                                "./d.html",
                                "../d.html",
                                "../../../../d.html",
                                ".",
                                "..",
                                "./",
                                "../",
                                "sub/",
                                "sub/.",
                                "sub/..",
                                "a/./b/../c",
                                "/root.html",
                                "/../x",
                                "/./x",
                                "?a=1",
                                "?",
                                "d.html?",
                                "d.html#",
                                "d.html#sec",
                                "d.html?q=1&r=2#s",
                                "d.html#a#b",
                                "a:b",
                                "./a:b",
                                "x/a:b",
                                "mailto:me@h",
                                "//other/x",
                                "%41.html",
                                "100%.html",
                                "a%2e%2e/b",
                                "%2E%2E/b",
                                "my file.html",
                                "\xC3\xA9.html",
                                "..foo/.bar",
                                "a//b",
                                "//",
                                "///x",
                                ".../x",
                                "a?b/../c",
                                "a#b?c/../d",
                                "~user/x",
                                "@x",
                                "!$&'()*+,;=",
                                "a?b?c",
                                "?x#y",
                                "/",
                                "x/",
                                "x/..",
                                "x/../..",
                                "../..",
                                "/..",
                                "/.",
                                "a\\b",
                                "a[1].html",
                                "a|b",
                                "a{b}",
                                "a^b",
                                "a`b",
                                "a\"b",
                                "a<b>",
                                "..//c",
                                "../?x",
                                "./?x",
                                "../?x#f",
                                "..?x",
                                "../../?x"};
    CombineOptions decode;
    decode.decode = true;
    CombineOptions encode;
    encode.noEncode = false;
    for (const char* base : bases)
        for (const char* reference : references)
            for (const CombineOptions& options : {CombineOptions{}, decode, encode}) {
                SCOPED_TRACE(std::string(base) + " + " + reference);
                EXPECT_EQ(CombineUrl(base, reference, options), CombineUrlGenerally(base, reference, options));
            }
}

TEST(CombineUrl, HonoursPortsAndSchemeOfTheBase)
{
    EXPECT_EQ(CombineUrl("https://h:8443/a/", "b"), "https://h:8443/a/b");
    // A "/" in the base's fragment is no part of its path.
    EXPECT_EQ(CombineUrl("http://h/a/b/c#t/x", "../l"), "http://h/a/l");
    EXPECT_EQ(CombineUrlGenerally("http://h/a/b/c#t/x", "../l#s"), "http://h/a/l#s");
    EXPECT_EQ(CombineUrl("http://h/a/b/c#t/x", "#y"), "http://h/a/b/c#y");
    EXPECT_EQ(CombineUrl("https://h/a/", "//other/x"), "https://other/x");
    EXPECT_EQ(CombineUrl("not a url", "b"), std::nullopt);
}

TEST(CombineUrl, DecodesEscapesButNotControlBytesOrReservedCharacters)
{
    CombineOptions decode;
    decode.decode = true;
    EXPECT_EQ(CombineUrl("http://h/a/", "x%20y%41.html", decode), "http://h/a/x yA.html");
    EXPECT_EQ(CombineUrl("http://h/a/", "x%0D%0Ay%00", decode), "http://h/a/x%0D%0Ay%00");
    // Escapes of reserved characters are data, not URL syntax: they stay as written.
    EXPECT_EQ(CombineUrl("http://h/a/", "a%3Fb%23c%2Fd%2Be%25f%3d.html?q=%26%3D", decode),
              "http://h/a/a%3Fb%23c%2Fd%2Be%25f%3d.html?q=%26%3D");
    EXPECT_EQ(CombineUrl("http://h/a/", "x%20y"), "http://h/a/x%20y");
}

TEST(CombineUrl, EncodesUnsafeCharactersUnlessAskedNotTo)
{
    CombineOptions encode;
    encode.noEncode = false;
    EXPECT_EQ(CombineUrl("http://h/a/", "my file<1>.html", encode), "http://h/a/my%20file%3C1%3E.html");
    EXPECT_EQ(CombineUrl("http://h/a/", "x%20y", encode), "http://h/a/x%20y");
    EXPECT_EQ(CombineUrl("http://h/a/", "my file<1>.html"), "http://h/a/my file<1>.html");
}

TEST(CombineUrl, CombinesAtAnyLength)
{
    const std::string query = "page.php?" + std::string(5000, 'x');
    EXPECT_EQ(CombineUrl("http://h/a/", query), "http://h/a/" + query);
}

TEST(CombineUrl, TakesALocalPathAsAFileUrl)
{
    EXPECT_EQ(CombineUrl("/home/u/save/h/a/page.html", "../b.html"), "file:///home/u/save/h/b.html");
    EXPECT_EQ(CombineUrl("/home/u/save/h/page.html", "/home/u/save/h/x y.gif"), "file:///home/u/save/h/x y.gif");
}

} // namespace
} // namespace vorrabine
