/*
 * Tests the HTML page scanner. The scanner copies a page block by block, reports link values found
 * in known attributes, style values, @import text and JavaScript to a link sink, and writes the
 * sink's replacements into the copy. The sink also receives the page title, the base URLs and
 * robots nofollow notices. scanWhole and scanInBlocks drive the scanner the way a reader would,
 * ending with finish to flush held text, and most tests compare a block-by-block scan with a
 * whole-page scan. Other tests cover character sets, character references, size caps and a failing
 * sink.
 */
#include "crawl/html_attribute.h"
#include "crawl/html_scanner.h"
#include "tests/crawl/recording_link_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrabine {
namespace {

using Link = RecordingLinkSink::Link;
constexpr uint32_t Embedded = FoundLinkFlags::Embedded;
// The flag reported for the value of a param element named movie.
constexpr uint32_t Movie = FoundLinkFlags::FlashParameter;

// ok turns false once scanBlock or finish has failed.
struct Scanned {
    std::string out;
    bool ok = true;
};

Scanned scanWhole(RecordingLinkSink& sink, std::string_view page, HtmlScanOptions options = {})
{
    HtmlScanner scanner(sink, options);
    Scanned result;
    // The && skips finish when scanBlock has already failed.
    result.ok = scanner.scanBlock(page, result.out) && scanner.finish(result.out);
    return result;
}

Scanned scanInBlocks(RecordingLinkSink& sink, std::string_view page, std::size_t blockSize,
                     HtmlScanOptions options = {})
{
    HtmlScanner scanner(sink, options);
    Scanned result;
    // Feeding stops at the first failed block, and finish runs only if every block succeeded.
    for (std::size_t at = 0; at < page.size() && result.ok; at += blockSize) {
        // Each block's text is its own string, as the reading loop writes it block by block.
        std::string blockOut;
        result.ok = scanner.scanBlock(page.substr(at, blockSize), blockOut);
        result.out += blockOut;
    }
    result.ok = result.ok && scanner.finish(result.out);
    return result;
}

struct AttributeCase {
    const char* page;
    std::vector<Link> links;
};

TEST(HtmlScanner, FindsLinksInTheAttributesThatHoldThemWithTheirFlags)
{
    // Values come out in the order the scanner checks attribute names, not in their order in the
    // tag. An img with background, src and href gives c.png, a.gif, b.html, and the applet's
    // archive comes before its code.
    const std::vector<AttributeCase> cases = {
        {R"~(<img src="a.gif">)~", {{"a.gif", Embedded}}},
        {R"~(<frame src=f.html>)~", {{"f.html", Embedded}}},
        {R"~(<body background=bg.jpg>)~", {{"bg.jpg", Embedded}}},
        {R"~(<img dynsrc='clip.avi'>)~", {{"clip.avi", Embedded}}},
        {R"~(<a href="x.html">)~", {{"x.html", 0}}},
        {R"~(<A HREF="Up/X.html">)~", {{"Up/X.html", 0}}},
        {R"~(<link rel="stylesheet" href="s.css">)~", {{"s.css", 0}}},
        {R"~(<form action="/cgi-bin/go">)~", {{"/cgi-bin/go", 0}}},
        {R"~(<img usemap="maps.html#m">)~", {{"maps.html#m", 0}}},
        {R"~(<applet code="A.class" archive="a.jar">)~", {{"a.jar", 0}, {"A.class", 0}}},
        {R"~(<a onclick="go()" onmouseover="swap()">)~", {{"go()", 0}, {"swap()", 0}}},
        {R"~(<img src="a.gif" href="b.html" background="c.png">)~",
         {{"c.png", Embedded}, {"a.gif", Embedded}, {"b.html", 0}}},
        {R"~(<script language="JavaScript" src="s.js">)~", {{"s.js", Embedded}}},
        // The meta refresh URL is an unquoted value: it runs to the end of the tag text.
        {R"~(<meta http-equiv="refresh" content="0; url=next.html">)~", {{"next.html\"", 0}}},
        {R"~(<param name="movie" value="m.swf">)~", {{"m.swf", Movie}}},
        {R"~(<PARAM NAME=Movie VALUE=m.swf>)~", {{"m.swf", Movie}}},
        {R"~(<param name="quality" value="high">)~", {}},
        {R"~(<div style="background:url(bg.png)">)~", {{"bg.png", Embedded}}},
        {R"~(<div style="background:url('bg.png'); list-style: URL( b.gif )">)~",
         {{"bg.png", Embedded}, {"b.gif", Embedded}}},
        // Only the function token "url(" names a picture, not a name holding "url".
        {R"~(<div style="--url-x:var(--y); b:myurl(c.png); d:url (e.png); f:url(g.png)">)~", {{"g.png", Embedded}}},
        // Spaces around "=", quotes of either kind, a value ending at a space.
        {R"~(<a href = "x.html">)~", {{"x.html", 0}}},
        {R"~(<a href='x.html'>)~", {{"x.html", 0}}},
        {R"~(<a href=x.html title=t>)~", {{"x.html", 0}}},
        // Only the first occurrence of a name counts, and only after an invisible byte.
        {R"~(<img alt="src" src="a.gif">)~", {}},
        {R"~(<img data-src="a.gif">)~", {}},
        {R"~(<a title=href href="x.html">)~", {}},
        // A value with no closing quote or an empty value is no value.
        {R"~(<a href="x.html>)~", {}},
        {R"~(<a href="">)~", {}},
        // References inside the page make no record.
        {R"~(<a href="#top">)~", {}},
        {R"~(<img usemap="#map">)~", {}},
        // Comments are tags like any other.
        {R"~(<!-- <a href="old.html"> -->)~", {{"old.html", 0}}},
        {R"~(<p class="x">)~", {}},
    };
    // No replacements are set, so every copy must equal its page byte for byte.
    for (const AttributeCase& c : cases) {
        RecordingLinkSink sink;
        const Scanned scanned = scanWhole(sink, c.page);
        EXPECT_TRUE(scanned.ok);
        EXPECT_EQ(sink.links, c.links) << c.page;
        EXPECT_EQ(scanned.out, c.page) << "nothing replaced, nothing changes";
    }
}

TEST(HtmlScanner, AttributeLookupReportsWhereTheValueStands)
{
    // The tag text passed to findAttributeValue has no angle brackets. Its lowered copy has the
    // same length, so offsets found in it also index the original.
    const std::string tag = "img alt=\"x\" src = 'pic.gif' width=3";
    std::string lower = tag;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = findAttributeValue(tag, lower, "src");
    ASSERT_TRUE(found);
    // Spaces around = and the quotes are not part of the value; start and end bracket the value
    // inside the original tag.
    EXPECT_EQ(found->value, "pic.gif");
    EXPECT_EQ(tag.substr(found->start, found->end - found->start), "pic.gif");
    const auto width = findAttributeValue(tag, lower, "width");
    ASSERT_TRUE(width);
    EXPECT_EQ(width->value, "3");
    // An unquoted last value runs to the end of the tag text.
    EXPECT_EQ(width->end, tag.size());
    EXPECT_FALSE(findAttributeValue(tag, lower, "height"));
}

TEST(HtmlScanner, WritesTheSinksReplacementsIntoTheCopy)
{
    RecordingLinkSink sink;
    // same.html maps to itself and leaves the copy as it was. No entry matches the value with
    // #part, so it is kept as written. alt='p' is not a link attribute, so six values are
    // reported.
    sink.replacements = {{"http://h/x.html", "x.html"},
                         {"pic.gif", "img/pic.gif"},
                         {"same.html", "same.html"},
                         {"m.swf", "../flash/m.swf"},
                         {"a b.html", "a%20b.html"}};
    const std::string page = "<html><body>\n"
                             "<p>See <a href=\"http://h/x.html\" class=k>this</a> and <img src=pic.gif alt='p'>.</p>\n"
                             "<a href='same.html'>same</a> <a href=\"http://h/x.html#part\">part</a>\n"
                             "<a href=\"a b.html\">spaced</a>\n"
                             "<object><param name=\"movie\" value=\"m.swf\"></object>\n"
                             "</body></html>\n";
    const Scanned scanned = scanWhole(sink, page);
    ASSERT_TRUE(scanned.ok);
    // Each replacement goes between the value's own quotes, or stays unquoted where the value had
    // none.
    EXPECT_EQ(scanned.out,
              "<html><body>\n"
              "<p>See <a href=\"x.html\" class=k>this</a> and <img src=img/pic.gif alt='p'>.</p>\n"
              "<a href='same.html'>same</a> <a href=\"http://h/x.html#part\">part</a>\n"
              "<a href=\"a%20b.html\">spaced</a>\n"
              "<object><param name=\"movie\" value=\"../flash/m.swf\"></object>\n"
              "</body></html>\n");
    EXPECT_EQ(sink.links.size(), 6u);
}

TEST(HtmlScanner, FeedingThePageInSmallBlocksGivesTheSameCopyAndLinks)
{
    RecordingLinkSink wholeSink;
    wholeSink.replacements = {{"a.html", "local/a.html"}, {"s.css", "css/s.css"}, {"p.gif", "p2.gif"}};
    // The page mixes title references, a base, both @import forms, JavaScript containing >, lone
    // \r and \r\n, a line end inside a tag, a comment, stray @ signs and an unfinished tag at the
    // end. The small blocks therefore cut the scanner in the middle of each of these.
    std::string page =
        "<html><head><title>Caf\xc3\xa9 &amp; bar\n &lt;1&gt;</title>\r"
        "<base href=\"http://h/dir/\">\r\n"
        "<style>@import \"s.css\"; @import(s.css) </style>\n"
        "<script language=\"javascript\">var u = \"HTTP://Example.com/A.html\"; if (a > b) x();</script>\n"
        "</head><body background='p.gif'>\r"
        "<a href=a.html>A</a> <a\rhref=\"a.html\"\r>B</a><img src=\"p.gif\" style=\"x:url(p.gif)\">"
        "<!-- <a href=\"#x\"> --> @ @im port \"no.css\" text > more\r\n"
        "</body></html><a href=unfinished";
    for (const bool keepLineEnds : {true, false}) {
        for (const bool strip : {false, true}) {
            // The first field keeps line ends and the second strips tags; all four pairs are
            // tried.
            const HtmlScanOptions options{keepLineEnds, strip};
            RecordingLinkSink reference;
            reference.replacements = wholeSink.replacements;
            // Each option pair gets its own reference from a whole-page scan. Blocks of 1 to 20
            // bytes must match its copy, links, title and bases.
            const Scanned whole = scanWhole(reference, page, options);
            ASSERT_TRUE(whole.ok);
            for (std::size_t blockSize = 1; blockSize <= 20; ++blockSize) {
                RecordingLinkSink sink;
                sink.replacements = wholeSink.replacements;
                const Scanned split = scanInBlocks(sink, page, blockSize, options);
                ASSERT_TRUE(split.ok);
                EXPECT_EQ(split.out, whole.out) << "block size " << blockSize;
                EXPECT_EQ(sink.links, reference.links) << "block size " << blockSize;
                EXPECT_EQ(sink.title, reference.title) << "block size " << blockSize;
                EXPECT_EQ(sink.bases, reference.bases);
            }
        }
    }
}

TEST(HtmlScanner, ALinkAcrossTheBlockBoundaryIsRewrittenWhole)
{
    constexpr std::size_t BlockSize = 4096;
    // The first block holds 4096 - cut filler bytes followed by the first cut bytes of the tag.
    // With cut 2 it ends after <a, with 9 after the opening quote, and with 14 and 20 inside the
    // value.
    for (const std::size_t cut : {std::size_t{2}, std::size_t{9}, std::size_t{14}, std::size_t{20}}) {
        // The n-th byte of the tag sits at the end of the first block.
        const std::string tag = "<a href=\"far/away.html\">x</a>";
        std::string page(BlockSize - cut, 'x');
        page += tag;
        RecordingLinkSink sink;
        sink.replacements = {{"far/away.html", "near.html"}};
        const Scanned scanned = scanInBlocks(sink, page, BlockSize);
        ASSERT_TRUE(scanned.ok);
        // The value is replaced whole even though its bytes arrived in two blocks.
        EXPECT_EQ(scanned.out, std::string(BlockSize - cut, 'x') + "<a href=\"near.html\">x</a>");
        EXPECT_EQ(sink.links, (std::vector<Link>{{"far/away.html", 0}}));
    }
}

TEST(HtmlScanner, CollectsTheTitleAsABrowserShowsIt)
{
    struct Case {
        const char* page;
        const char* title;
    };
    // References are decoded once, runs of whitespace become one space and the ends are trimmed.
    // Tags inside the title are dropped, and a title that is never closed is still reported at
    // finish. Here <title id=t> starts no title at all, and both &unknown; and an &amp with no
    // semicolon stay as written.
    const std::vector<Case> cases = {
        {"<TITLE>A &amp; B &lt;c&gt; &quot;d&quot;</Title>", "A & B <c> \"d\""},
        {"<title> two\n\tlines </title>", "two lines"},
        {"<title>&amp;lt;</title>", "&lt;"},
        {"<title>Caf\xc3\xa9</title>", "Caf\xc3\xa9"},
        {"<title id=t>no</title>", ""},
        {"<title>open &amp; never closed", "open & never closed"},
        {"<title>a<b>b</b></title>", "ab"},
        // Character references, numeric and named.
        {"<title>About these documents &#8212; Python 3.11.2 documentation</title>",
         "About these documents \xe2\x80\x94 Python 3.11.2 documentation"},
        {"<title>&#x2014;&#X2013;&hellip;&lsquo;x&rsquo; &ldquo;y&rdquo;&nbsp;&copy;&reg;&trade;&euro;&eacute;</title>",
         "\xe2\x80\x94\xe2\x80\x93\xe2\x80\xa6\xe2\x80\x98x\xe2\x80\x99 \xe2\x80\x9cy\xe2\x80\x9d\xc2\xa0"
         "\xc2\xa9\xc2\xae\xe2\x84\xa2\xe2\x82\xac\xc3\xa9"},
        {"<title>&#39;q&#39; &apos;r&apos; &#150; &unknown; &amp</title>", "'q' 'r' \xe2\x80\x93 &unknown; &amp"},
        // The first title element is the page's; an SVG picture's later one is not.
        {"<title>Page</title><svg><title>Icon</title></svg>", "Page"},
    };
    for (const Case& c : cases) {
        RecordingLinkSink sink;
        HtmlScanner scanner(sink);
        std::string out;
        ASSERT_TRUE(scanner.scanBlock(c.page, out));
        ASSERT_TRUE(scanner.finish(out));
        // The title is checked both on the scanner and in what it handed the sink; the copy must
        // be the page unchanged.
        EXPECT_EQ(scanner.title(), c.title) << c.page;
        EXPECT_EQ(sink.title, c.title) << c.page;
        EXPECT_EQ(out, c.page);
    }
}

TEST(HtmlScanner, TheTitleIsReadInThePagesCharacterSet)
{
    struct Case {
        const char* page;
        const char* declared; // by the server's Content-Type
        const char* title;
    };
    const std::vector<Case> cases = {
        // Latin-1 as windows-1252, as browsers read it, from a meta element of either kind.
        {"<meta charset=\"ISO-8859-1\"><title>Caf\xe9 \x96 cr\xe8me</title>", "",
         "Caf\xc3\xa9 \xe2\x80\x93 cr\xc3\xa8me"},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\"><title>\x93q\x94</title>", "",
         "\xe2\x80\x9cq\xe2\x80\x9d"},
        // A meta element after the title still counts.
        {"<title>Caf\xe9</title><meta charset=latin1>", "", "Caf\xc3\xa9"},
        // The server's charset goes first.
        {"<meta charset=utf-8><title>Caf\xe9</title>", "iso-8859-1", "Caf\xc3\xa9"},
        // Other sets through the system's converter.
        {"<meta charset=iso-8859-2><title>\xa3\xf3"
         "d\xbc</title>",
         "",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba"},
        {"<meta charset=koi8-r><title>\xf0\xd2\xc9\xd7\xc5\xd4</title>", "",
         "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
        // No charset: UTF-8 when the bytes are UTF-8, else windows-1252.
        {"<title>Caf\xc3\xa9</title>", "", "Caf\xc3\xa9"},
        {"<title>Caf\xe9</title>", "", "Caf\xc3\xa9"},
        // A byte order mark says UTF-8 whatever the rest says.
        {"\xef\xbb\xbf<meta charset=iso-8859-1><title>Caf\xc3\xa9</title>", "", "Caf\xc3\xa9"},
        // References stand for characters, not bytes of the set.
        {"<meta charset=iso-8859-1><title>&#233;&#x20AC;</title>", "", "\xc3\xa9\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        // Each page is fed in blocks of 1, 5 and 4096 bytes, so a meta element, a byte order mark
        // or a multi-byte character may be split between blocks.
        for (const std::size_t blockSize : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            RecordingLinkSink sink;
            HtmlScanner scanner(sink);
            // Set before any block is fed, since the server's charset takes precedence over a meta
            // element.
            scanner.setDeclaredCharset(c.declared);
            std::string out;
            const std::string_view page = c.page;
            for (std::size_t at = 0; at < page.size(); at += blockSize)
                ASSERT_TRUE(scanner.scanBlock(page.substr(at, blockSize), out));
            ASSERT_TRUE(scanner.finish(out));
            EXPECT_EQ(scanner.title(), c.title) << c.page << " in blocks of " << blockSize;
            EXPECT_EQ(sink.title, c.title) << c.page;
            EXPECT_EQ(out, c.page) << "the copy keeps the page's own bytes";
        }
    }
}

TEST(HtmlScanner, TheTitleStopsGrowingAtItsCap)
{
    RecordingLinkSink sink;
    // An unclosed title three times MaxTitle long: the title stops at MaxTitle bytes while the
    // copy keeps every byte.
    const std::string page = "<title>" + std::string(HtmlScanner::MaxTitle * 3, 't');
    const Scanned scanned = scanWhole(sink, page);
    ASSERT_TRUE(scanned.ok);
    EXPECT_EQ(sink.title.size(), HtmlScanner::MaxTitle);
    EXPECT_EQ(scanned.out, page);
}

TEST(HtmlScanner, BaseValuesAreReportedBeforeTheirLink)
{
    RecordingLinkSink sink;
    // Only the tag named base reports a base: basefont's href is an ordinary link, and href="#"
    // names a place in the page, so it is neither a base nor a link. The base value is reported as
    // a link as well.
    const Scanned scanned = scanWhole(sink, "<BASE HREF=\"http://h/d/\"><basefont href=x><base href=\"#\">");
    ASSERT_TRUE(scanned.ok);
    EXPECT_EQ(sink.bases, (std::vector<std::string>{"http://h/d/"}));
    EXPECT_EQ(sink.links, (std::vector<Link>{{"http://h/d/", 0}, {"x", 0}}));
}

TEST(HtmlScanner, HonoursTheRobotsNoFollowMetaTag)
{
    struct Case {
        const char* page;
        int noFollows;
        std::vector<Link> links;
    };
    // noFollows counts the sink's nofollow notices. Only a robots meta whose content is nofollow,
    // in any letter case, gives one; in these cases noindex,nofollow gives none.
    const std::vector<Case> cases = {
        {R"~(<meta name="robots" content="nofollow">)~", 1, {}},
        {R"~(<META NAME=ROBOTS CONTENT=NOFOLLOW>)~", 1, {}},
        {R"~(<meta name="robots" content="noindex,nofollow">)~", 0, {}},
        {R"~(<meta name="description" content="nofollow">)~", 0, {}},
        // The rest of a nofollow tag is not looked at.
        {R"~(<meta name=robots content=nofollow src=x.gif>)~", 1, {}},
        {R"~(<meta name=robots content=index src=x.gif>)~", 0, {{"x.gif", Embedded}}},
    };
    for (const Case& c : cases) {
        RecordingLinkSink sink;
        ASSERT_TRUE(scanWhole(sink, c.page).ok);
        EXPECT_EQ(sink.noFollows, c.noFollows) << c.page;
        EXPECT_EQ(sink.links, c.links) << c.page;
    }
}

TEST(HtmlScanner, JavaScriptTextIsSearchedForAbsoluteUrls)
{
    struct Case {
        const char* page;
        std::vector<Link> links;
    };
    const std::vector<Case> cases = {
        // Only scheme and host are lowered: paths are case-sensitive on most servers.
        {R"~(<script language="javascript">var u = "HTTP://Example.com/A.html?Q=B";</script>)~",
         {{"http://example.com/A.html?Q=B", 0}}},
        {R"~(<script language="javascript">var u = "WWW.Example.com/Docs/X.html";</script>)~",
         {{"www.example.com/Docs/X.html", 0}}},
        {R"~(<SCRIPT TYPE="text/JavaScript">open('https://h/x', 'w');</SCRIPT>)~", {{"https://h/x", 0}}},
        // A space before the URL makes the space the end of this and every later URL.
        {R"~(<script type="text/javascript">s = x + http://a/1 + "http://b/2 ";</script>)~",
         {{"http://a/1", 0}, {"http://b/2", 0}}},
        // "http://" is tried first and wins over an earlier "www.".
        {R"~(<script type="text/javascript">a = "www.one.com/"; b = "http://two.com/";</script>)~",
         {{"http://two.com/", 0}}},
        {R"~(<script type="text/javascript">a = "www.one.com/";</script>)~", {{"www.one.com/", 0}}},
        // No delimiter after the match: the search ends.
        {R"~(<script type="text/javascript">a = "http://open</script>)~", {}},
        // Scripts that are not marked as JavaScript are not searched.
        {R"~(<script>var u = "http://h/x";</script>)~", {}},
        {R"~(<script type="text/vbscript">u = "http://h/x"</script>)~", {}},
        {R"~(<p>"http://h/x"</p>)~", {}},
    };
    for (const Case& c : cases) {
        RecordingLinkSink sink;
        // The entry matches the lowered URL, yet the copy stays unchanged, because script text is
        // only searched and never rewritten.
        sink.replacements = {{"http://example.com/A.html?Q=B", "a.html"}};
        const Scanned scanned = scanWhole(sink, c.page);
        ASSERT_TRUE(scanned.ok);
        EXPECT_EQ(sink.links, c.links) << c.page;
        EXPECT_EQ(scanned.out, c.page) << "script text is copied as it is";
    }
}

TEST(HtmlScanner, ImportUrlsInTextAreRewritten)
{
    struct Case {
        const char* page;
        const char* out;
        std::vector<Link> links;
    };
    // @import is looked for in all text, inside <style> or not. A quoted value or one in
    // parentheses is taken, spaces and a doubled @ are allowed, and a longer word such as @imports
    // is not an import.
    const std::vector<Case> cases = {
        {R"~(<style>@import "s.css";</style>)~", R"~(<style>@import "css/s.css";</style>)~", {{"s.css", 0}}},
        {R"~(<style>@IMPORT   "s.css";</style>)~", R"~(<style>@IMPORT   "css/s.css";</style>)~", {{"s.css", 0}}},
        {R"~(<style>@import(s.css) b{}</style>)~", R"~(<style>@import(css/s.css) b{}</style>)~", {{"s.css", 0}}},
        {R"~(<style>@import ( "s.css" ) </style>)~", R"~(<style>@import ( "css/s.css" ) </style>)~", {{"s.css", 0}}},
        // A changed value loses a leading "/".
        {R"~(@import "root.css";)~", R"~(@import "abs/root.css";)~", {{"root.css", 0}}},
        {R"~(@import "other.css";)~", R"~(@import "other.css";)~", {{"other.css", 0}}},
        // url(...) after @import is not an import URL for the page scanner.
        {R"~(@import url(s.css);)~", R"~(@import url(s.css);)~", {}},
        {R"~(@import "#x";)~", R"~(@import "#x";)~", {}},
        {R"~(@ import "s.css")~", R"~(@ import "css/s.css")~", {{"s.css", 0}}},
        {R"~(@@import "s.css")~", R"~(@@import "css/s.css")~", {{"s.css", 0}}},
        {R"~(@imports "s.css")~", R"~(@imports "s.css")~", {}},
        // An unfinished URL at the end of the page is written as found.
        {R"~(@import "never closed)~", R"~(@import "never closed)~", {}},
    };
    for (const Case& c : cases) {
        RecordingLinkSink sink;
        sink.replacements = {{"s.css", "css/s.css"}, {"root.css", "/abs/root.css"}};
        const Scanned scanned = scanWhole(sink, c.page);
        ASSERT_TRUE(scanned.ok);
        EXPECT_EQ(scanned.out, c.out) << c.page;
        EXPECT_EQ(sink.links, c.links) << c.page;
    }
}

TEST(HtmlScanner, LineEndsAreMendedOnlyWhenAsked)
{
    // The page has a lone \r, a \r\n, a \r between the tag name and its attribute, and \r\r\n at
    // the end.
    const std::string page = "a\rb\r\nc<a\rhref=x>d\r\r\n";
    RecordingLinkSink kept;
    EXPECT_EQ(scanWhole(kept, page).out, page);
    EXPECT_EQ(kept.links, (std::vector<Link>{{"x", 0}}));

    RecordingLinkSink mended;
    const Scanned scanned = scanWhole(mended, page, HtmlScanOptions{false, false});
    // When mended, each lone \r becomes \r\n, so d\r\r\n ends in two \r\n pairs; the link is found
    // either way.
    EXPECT_EQ(scanned.out, "a\r\nb\r\nc<a\r\nhref=x>d\r\n\r\n");
    EXPECT_EQ(mended.links, (std::vector<Link>{{"x", 0}}));
}

TEST(HtmlScanner, StrippingTagsKeepsTheTextAndStillFindsLinks)
{
    RecordingLinkSink sink;
    const Scanned scanned =
        scanWhole(sink, "<p>Hello <a href=\"x.html\">you</a><img src=y.gif>!</p>", HtmlScanOptions{true, true});
    ASSERT_TRUE(scanned.ok);
    EXPECT_EQ(scanned.out, "Hello you!");
    EXPECT_EQ(sink.links, (std::vector<Link>{{"x.html", 0}, {"y.gif", Embedded}}));
}

TEST(HtmlScanner, ATagStillOpenAtTheEndIsKeptAsItStands)
{
    // Blocks of 3 split each page. At finish an open tag, even a lone <, is written as it stands
    // and reports nothing.
    for (const std::string_view page : {"text <a href=x.html", "<p>last words <p", "<"}) {
        RecordingLinkSink sink;
        const Scanned scanned = scanInBlocks(sink, page, 3);
        ASSERT_TRUE(scanned.ok);
        EXPECT_EQ(scanned.out, page);
        EXPECT_TRUE(sink.links.empty()) << page;
    }
}

// Values are read with their character references decoded, as browsers read them, and a
// rewritten value is written so that a browser decodes it back to the sink's answer.
TEST(HtmlScanner, CharacterReferencesInValuesAreDecodedAndRewrittenValuesEncoded)
{
    struct Case {
        const char* page;
        const char* found;  // what the sink is asked
        const char* answer; // its replacement, or "" for none
        const char* copy;   // the copy of the page
    };
    // A value is decoded before the sink sees it. An unreplaced value keeps its original bytes,
    // while a replaced one is re-encoded: & as &amp; and, inside single quotes, ' as &#39;. &copy
    // followed by = stays as written, and &#35;top decodes to an in-page reference, so nothing is
    // reported.
    const Case cases[] = {
        {"<a href=\"q&#46;html\">", "q.html", "", "<a href=\"q&#46;html\">"},
        {"<a href=\"p.html?a=1&#38;b=2\">", "p.html?a=1&b=2", "p.html@a=1&b=2.html",
         "<a href=\"p.html@a=1&amp;b=2.html\">"},
        {"<a href='x.html?a=1&amp;b=2'>", "x.html?a=1&b=2", "x@a=1&b=2.html", "<a href='x@a=1&amp;b=2.html'>"},
        {"<a href=d&lt;e&gt;.html>", "d<e>.html", "d%3Ce%3E.html", "<a href=d%3Ce%3E.html>"},
        {"<a href=\"r.html?x=1&copy=2\">", "r.html?x=1&copy=2", "", "<a href=\"r.html?x=1&copy=2\">"},
        {"<a href=\"&#x2F;abs.html\">", "/abs.html", "abs.html", "<a href=\"abs.html\">"},
        {"<a href='o&#39;k.html'>", "o'k.html", "o'k.html?", "<a href='o&#39;k.html?'>"},
        {"<a href=\"&#35;top\">", "", "", "<a href=\"&#35;top\">"},
    };
    // The modern option must not change any of these results.
    for (const bool modern : {false, true}) {
        for (const Case& c : cases) {
            RecordingLinkSink sink;
            // An empty answer leaves replacements empty, so the value is kept.
            if (*c.answer)
                sink.replacements = {{c.found, c.answer}};
            const Scanned scanned = scanWhole(sink, c.page, HtmlScanOptions{.modern = modern});
            ASSERT_TRUE(scanned.ok);
            if (*c.found)
                EXPECT_EQ(sink.links, (std::vector<Link>{{c.found, 0}})) << c.page;
            else
                EXPECT_TRUE(sink.links.empty()) << c.page;
            EXPECT_EQ(scanned.out, c.copy) << c.page << (modern ? " (modern)" : "");
        }
    }
}

TEST(HtmlScanner, ReferencesInSrcsetAndStyleValuesAreDecoded)
{
    RecordingLinkSink sink;
    // With modern on, each srcset candidate and the style url are decoded and reported as
    // Embedded. Once a candidate changes, the srcset is written back whole, so c&#46;png comes out
    // as c.png. The style keeps its &quot; around Serif, and only the url value changes.
    sink.replacements = {{"a.png?s=1&t=2", "a@s=1&t=2.png"}, {"b\".png", "b%22.png"}};
    const Scanned scanned = scanWhole(sink,
                                      "<img srcset=\"a.png?s=1&amp;t=2 1x, c&#46;png 2x\">"
                                      "<p style=\"font-family:&quot;Serif&quot;; background:url('b&quot;.png')\">",
                                      HtmlScanOptions{.modern = true});
    ASSERT_TRUE(scanned.ok);
    EXPECT_EQ(sink.links, (std::vector<Link>{{"a.png?s=1&t=2", Embedded}, {"c.png", Embedded}, {"b\".png", Embedded}}));
    EXPECT_EQ(scanned.out,
              "<img srcset=\"a@s=1&amp;t=2.png 1x, c.png 2x\">"
              "<p style=\"font-family:&quot;Serif&quot;; background:url('b%22.png')\">");
}

TEST(HtmlScanner, AnEndlessTagIsWrittenOutAsText)
{
    RecordingLinkSink sink;
    // The run of z after < is longer than MaxTagText before its >. The scanner gives up on it as a
    // tag, copies it as text and still finds the link after it.
    std::string page = "a <" + std::string(HtmlScanner::MaxTagText + 10, 'z') + "> <a href=x>";
    const Scanned scanned = scanInBlocks(sink, page, 4096);
    ASSERT_TRUE(scanned.ok);
    EXPECT_EQ(scanned.out, page);
    EXPECT_EQ(sink.links, (std::vector<Link>{{"x", 0}}));
}

TEST(HtmlScanner, OverlongTagsImportsAndScriptsGiveTheSameResultInAnyBlockSize)
{
    // Five fillers of a quarter of MaxTagText each pass the tag cap before the inner <a> tag, so
    // in-tag.html is the first link reported.
    const std::string filler(HtmlScanner::MaxTagText / 4, 'f');
    // No ">" for more than the cap: the "tag" is text, and the tag after the cap is a tag.
    std::string page = "a <" + filler + filler + filler + filler + filler + "<a href=in-tag.html> ";
    // The import value is MaxImportUrl - 3 bytes of i followed by a tag and a quote, which is
    // longer than the import cap.
    page += "@import \"" + std::string(HtmlScanner::MaxImportUrl - 3, 'i') + "<a href=in-import.html>\" ";
    page += "<script type=\"text/javascript\">";
    // 80000 quoted script URLs; more than 79000 must be reported, and every block size must give
    // the same list.
    for (int i = 0; i < 80000; ++i)
        page += " \"http://h/" + std::to_string(i) + "\" ";
    page += "</script>";

    RecordingLinkSink reference;
    const Scanned whole = scanWhole(reference, page);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.out, page);
    EXPECT_EQ(reference.links.front(), (Link{"in-tag.html", 0}));
    EXPECT_GT(reference.links.size(), 79000u);
    // Block sizes below and above 4096 make the caps and the URLs meet block edges at different
    // points.
    for (const std::size_t blockSize : {std::size_t{4096}, std::size_t{997}, std::size_t{65537}}) {
        RecordingLinkSink sink;
        const Scanned split = scanInBlocks(sink, page, blockSize);
        ASSERT_TRUE(split.ok);
        EXPECT_EQ(split.out, whole.out) << "block size " << blockSize;
        EXPECT_EQ(sink.links, reference.links) << "block size " << blockSize;
    }
}

TEST(HtmlScanner, AnExceptionFromTheSinkFailsTheScan)
{
    RecordingLinkSink sink;
    sink.throwOn = "bad.html";
    HtmlScanner scanner(sink);
    std::string out;
    // good.html is reported before the sink throws on bad.html. After that every call fails, the
    // failure message is fixed text, and later.html is never reported.
    EXPECT_TRUE(scanner.scanBlock("<a href=good.html>", out));
    EXPECT_FALSE(scanner.scanBlock("<a href=bad.html>", out));
    EXPECT_EQ(scanner.failure(), "link processing failed");
    EXPECT_FALSE(scanner.scanBlock("<a href=later.html>", out));
    EXPECT_FALSE(scanner.finish(out));
    EXPECT_EQ(sink.links, (std::vector<Link>{{"good.html", 0}}));
}

} // namespace
} // namespace vorrabine
