/*
 * Scans HTML, CSS and srcset text with a recording link sink, then compares the links reported,
 * their flags and the rewritten text. Most page cases are scanned twice, once with the Modern
 * options and once with default HtmlScanOptions, the classic reading, to show what each finds.
 * Rewriting is checked with the whole page in one block and split into small blocks, which must
 * give the same text and links, so scanner state carries across block edges. The lower-level
 * readers SrcsetUrls, ReadTagAttributes and CssScanner are also tested directly.
 */
#include "crawl/css_scanner.h"
#include "crawl/html_scanner.h"
#include "crawl/srcset.h"
#include "crawl/tag_attributes.h"
#include "tests/crawl/recording_link_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrabine {
namespace {

using Link = RecordingLinkSink::Link;
constexpr uint32_t Embedded = FoundLinkFlags::Embedded;
constexpr uint32_t Sheet = FoundLinkFlags::Embedded | FoundLinkFlags::StyleSheet;
constexpr HtmlScanOptions Modern{true, false, true};

// Feeds the page to one scanner in blocks of blockSize and appends each block's output; npos
// passes the whole page at once. finish is called last with the collected output, so any text the
// scanner still holds at the end can be written.
std::string scanPage(RecordingLinkSink& sink, std::string_view page, HtmlScanOptions options = Modern,
                     std::size_t blockSize = std::string_view::npos)
{
    HtmlScanner scanner(sink, options);
    std::string out;
    for (std::size_t at = 0; at < page.size(); at += blockSize) {
        std::string block;
        EXPECT_TRUE(scanner.scanBlock(page.substr(at, blockSize), block));
        out += block;
        if (blockSize == std::string_view::npos)
            break;
    }
    EXPECT_TRUE(scanner.finish(out));
    return out;
}

struct PageCase {
    const char* page;
    std::vector<Link> modern;  // what a modern page gives
    std::vector<Link> classic; // what the same text gives with the setting off
};

TEST(ModernPageScan, FindsTheReferencesOfTodaysPagesWithTheirFlags)
{
    // srcset candidates are reported after src, in their own order. poster, object data, og:image
    // and srcset are found only by the modern reading. Icons and preloaded fonts are embedded only
    // in the modern reading, a style sheet link carries both Embedded and StyleSheet, and prefetch
    // and manifest links are plain in both readings.
    const std::vector<PageCase> cases = {
        {R"~(<img srcset="a.jpg 1x, b.jpg 2x" src="c.jpg">)~",
         {{"c.jpg", Embedded}, {"a.jpg", Embedded}, {"b.jpg", Embedded}},
         {}},
        {R"~(<source srcset="x,1.jpg 480w,y.jpg 800w">)~", {{"x,1.jpg", Embedded}, {"y.jpg", Embedded}}, {}},
        {R"~(<img srcset="p.jpg">)~", {{"p.jpg", Embedded}}, {}},
        {R"~(<img data-srcset="q.jpg 2x,r.jpg," data-src="s.jpg">)~",
         {{"s.jpg", Embedded}, {"q.jpg", Embedded}, {"r.jpg", Embedded}},
         {}},
        {R"~(<video poster="v.jpg" src="v.mp4">)~", {{"v.mp4", Embedded}, {"v.jpg", Embedded}}, {{"v.mp4", Embedded}}},
        {R"~(<object data="o.svg">)~", {{"o.svg", Embedded}}, {}},
        {R"~(<embed src="e.swf"><track src="t.vtt"><audio src=a.mp3>)~",
         {{"e.swf", Embedded}, {"t.vtt", Embedded}, {"a.mp3", Embedded}},
         {{"e.swf", Embedded}, {"t.vtt", Embedded}, {"a.mp3", Embedded}}},
        {R"~(<link rel="shortcut icon" href="i.ico">)~", {{"i.ico", Embedded}}, {{"i.ico", 0}}},
        {R"~(<link rel=apple-touch-icon href=t.png>)~", {{"t.png", Embedded}}, {{"t.png", 0}}},
        {R"~(<link rel="stylesheet" href="s.css">)~", {{"s.css", Sheet}}, {{"s.css", 0}}},
        {R"~(<link rel=preload as=font href="f.woff2">)~", {{"f.woff2", Embedded}}, {{"f.woff2", 0}}},
        {R"~(<link rel=prefetch href="next.html"><link rel=manifest href="m.json">)~",
         {{"next.html", 0}, {"m.json", 0}},
         {{"next.html", 0}, {"m.json", 0}}},
        {R"~(<meta property="og:image" content="og.png">)~", {{"og.png", Embedded}}, {}},
        // Attributes are read as browsers read them: a name inside a value is no name.
        {R"~(<img alt="src" src="a.gif">)~", {{"a.gif", Embedded}}, {}},
        {R"~(<a title="x href=y" href="z.html">)~", {{"z.html", 0}}, {{"y\"", 0}}},
        // Script in an event handler is no address.
        {R"~(<a onclick="go()" href="x.html">)~", {{"x.html", 0}}, {{"x.html", 0}, {"go()", 0}}},
        {R"~(<div style="background:url('bg.png')">)~", {{"bg.png", Embedded}}, {{"bg.png", Embedded}}},
        {R"~(<div style="--url-x:var(--y); b:url(g.png)">)~", {{"g.png", Embedded}}, {{"g.png", Embedded}}},
        {R"~(<param name="movie" value="m.swf">)~",
         {{"m.swf", FoundLinkFlags::FlashParameter}},
         {{"m.swf", FoundLinkFlags::FlashParameter}}},
    };
    // No sink replacements are set, so both readings must return the page unchanged while the
    // links they report differ.
    for (const PageCase& c : cases) {
        RecordingLinkSink modern;
        EXPECT_EQ(scanPage(modern, c.page), c.page) << "nothing replaced, nothing changes";
        EXPECT_EQ(modern.links, c.modern) << c.page;
        RecordingLinkSink classic;
        EXPECT_EQ(scanPage(classic, c.page, HtmlScanOptions{}), c.page);
        EXPECT_EQ(classic.links, c.classic) << "classic: " << c.page;
    }
}

TEST(ModernPageScan, RewritesCandidatesStylesAndStyleElementsInPlace)
{
    RecordingLinkSink sink;
    sink.replacements = {{"a.jpg", "L/a.jpg"},
                         {"x,1.jpg", "L/x%2C1.jpg"},
                         {"bg.png", "L/bg.png"},
                         {"print.css", "L/print.css"},
                         {"hi.png", "L/hi.png"},
                         {"lo.png", "L/lo.png"},
                         {"font.woff2?#iefix", "L/font.woff2#iefix"}};
    const std::string page = "<img srcset=\"a.jpg 1x,  x,1.jpg 2x\">"
                             "<div style=\"color:red; background: url(bg.png)\">"
                             "<style>@import \"print.css\";\n"
                             "h1 { background: image-set(\"lo.png\" 1x, url(hi.png) 2x); }\n"
                             "@font-face { src: url('font.woff2?#iefix') format('woff2') }</style>"
                             "<p style=x>bg.png</p>";
    // Only the URLs change. Spacing between srcset candidates, other style declarations and the
    // quotes around each URL are kept, and the whole ?#iefix tail is replaced as one URL. bg.png
    // as paragraph text is no link.
    const std::string expected = "<img srcset=\"L/a.jpg 1x,  L/x%2C1.jpg 2x\">"
                                 "<div style=\"color:red; background: url(L/bg.png)\">"
                                 "<style>@import \"L/print.css\";\n"
                                 "h1 { background: image-set(\"L/lo.png\" 1x, url(L/hi.png) 2x); }\n"
                                 "@font-face { src: url('L/font.woff2#iefix') format('woff2') }</style>"
                                 "<p style=x>bg.png</p>";
    EXPECT_EQ(scanPage(sink, page), expected);
    // Blocks of 1, 3, 7 and 64 bytes cut through tags, attributes and CSS at different points, and
    // each must give the same output and links as one block.
    for (std::size_t size : {1u, 3u, 7u, 64u}) {
        RecordingLinkSink split;
        split.replacements = sink.replacements;
        EXPECT_EQ(scanPage(split, page, Modern, size), expected) << "blocks of " << size;
        EXPECT_EQ(split.links, sink.links) << "blocks of " << size;
    }
    // The @import in the style element is the only style sheet link; every other reference is
    // embedded.
    for (const Link& link : sink.links)
        EXPECT_EQ(link.flags, link.url == "print.css" ? Sheet : Embedded) << link.url;

    RecordingLinkSink classic;
    classic.replacements = sink.replacements;
    const std::string classicOut = scanPage(classic, page, HtmlScanOptions{});
    // The classic reading leaves image-set names and the div's style attribute unchanged in the
    // output.
    EXPECT_EQ(classicOut.find("L/lo.png"), std::string::npos) << "image-set names are modern only";
    EXPECT_NE(classicOut.find("url(bg.png)\">"), std::string::npos) << "classic style attributes stay";
}

// Old pages hide their style sheets from old browsers in an HTML comment; browsers read
// the text inside as the style sheet all the same.
TEST(ModernPageScan, StyleSheetsInsideCommentMarksAreRead)
{
    // The comment marks and the a<b inside the style element are read as style sheet text, and the
    // img after the element is still found.
    const std::string page = "<style><!--\nbody { background: url(bg.png) }\na<b { color: red }\n--></style>"
                             "<p>x</p><img src=i.png>";
    const std::string expected = "<style><!--\nbody { background: url(L/bg.png) }\na<b { color: red }\n--></style>"
                                 "<p>x</p><img src=L/i.png>";
    // Block sizes of 1, 2, 7 and 12 split the comment marks and the stray < at different bytes.
    for (std::size_t size : {std::string_view::npos, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{12}}) {
        RecordingLinkSink sink;
        sink.replacements = {{"bg.png", "L/bg.png"}, {"i.png", "L/i.png"}};
        EXPECT_EQ(scanPage(sink, page, Modern, size), expected) << "blocks of " << size;
        EXPECT_EQ(sink.links, (std::vector<Link>{{"bg.png", Embedded}, {"i.png", Embedded}})) << "blocks of " << size;
    }
    RecordingLinkSink lastByte;
    // A page ending on a lone < inside a style element comes back whole.
    EXPECT_EQ(scanPage(lastByte, "<style>a<"), "<style>a<");
}

TEST(ModernPageScan, ScriptsWithoutTypeOrWithAJavaScriptTypeAreSearched)
{
    struct ScriptCase {
        const char* open;
        bool modern;
        bool classic;
    };
    // The modern reading searches scripts with no type, a module type or a JavaScript media type
    // with parameters. The classic reading searches only an explicit text/javascript type or the
    // JavaScript language. Data, template and VBScript blocks are never searched.
    const ScriptCase cases[] = {
        {"<script>", true, false},
        {"<script type=\"module\">", true, false},
        {"<script type='application/javascript; charset=utf-8'>", true, false},
        {"<script type=\"text/javascript\">", true, true},
        {"<script language=\"JavaScript\">", true, true},
        {"<script type=\"application/ld+json\">", false, false},
        {"<script language=\"vbscript\">", false, false},
        {"<script type=\"text/template\">", false, false},
    };
    for (const ScriptCase& c : cases) {
        // Each body holds one quoted absolute URL, so a searched script reports exactly one link.
        const std::string page = std::string(c.open) + "load(\"https://cdn.example/x.js\");</script>";
        RecordingLinkSink modern;
        scanPage(modern, page);
        EXPECT_EQ(modern.links.size(), c.modern ? 1u : 0u) << c.open;
        RecordingLinkSink classic;
        scanPage(classic, page, HtmlScanOptions{});
        EXPECT_EQ(classic.links.size(), c.classic ? 1u : 0u) << "classic: " << c.open;
    }
}

TEST(ModernPageScan, SrcsetCandidatesAreReadAsBrowsersReadThem)
{
    struct Case {
        const char* value;
        std::vector<std::string> urls;
    };
    // A candidate's URL runs to the first whitespace, so commas inside it stay, while commas
    // ending it are dropped. That makes a.jpg,,,b.jpg one URL but a.jpg,, b.jpg two. Descriptors
    // are skipped, including a bracketed one with a comma. A data: URL keeps its comma, and empty
    // candidates give nothing.
    const Case cases[] = {
        {"a.jpg", {"a.jpg"}},
        {"a.jpg 1x, b.jpg 2x", {"a.jpg", "b.jpg"}},
        {"  a.jpg   640w ,b.jpg 1280w  ", {"a.jpg", "b.jpg"}},
        {"a,b.jpg 1x,c.jpg", {"a,b.jpg", "c.jpg"}},
        {"a.jpg,,,b.jpg", {"a.jpg,,,b.jpg"}},
        {"a.jpg,, b.jpg", {"a.jpg", "b.jpg"}},
        {"data:image/png;base64,iVBOR 1x, b.png 2x", {"data:image/png;base64,iVBOR", "b.png"}},
        {"a.jpg (x, y) 1x, b.jpg", {"a.jpg", "b.jpg"}},
        {", ,", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> urls;
        const std::string_view value = c.value;
        // Each SrcsetUrl holds a start and an end offset into the value, with the end exclusive.
        for (const SrcsetUrl& url : SrcsetUrls(value))
            urls.emplace_back(value.substr(url.start, url.end - url.start));
        EXPECT_EQ(urls, c.urls) << c.value;
    }
}

TEST(ModernPageScan, TagAttributesIgnoreNamesInsideValues)
{
    std::vector<TagAttribute> attributes;
    // The leading word img is the tag name, not an attribute, so four attributes are read. Spaces
    // around = are allowed, and an unquoted value keeps its trailing /.
    ReadTagAttributes("img alt=\"src=x\" data-src = 'a b.gif' hidden src=c.gif/", attributes);
    ASSERT_EQ(attributes.size(), 4u);
    EXPECT_EQ(attributes[0].value.value, "src=x");
    EXPECT_EQ(attributes[1].name, "data-src");
    EXPECT_EQ(attributes[1].value.value, "a b.gif");
    EXPECT_EQ(attributes[2].name, "hidden");
    EXPECT_TRUE(attributes[2].value.value.empty());
    // Lookup ignores case, and the src inside alt's value is no attribute, so SRC finds the real
    // src.
    ASSERT_NE(FindTagAttribute(attributes, "SRC"), nullptr);
    EXPECT_EQ(FindTagAttribute(attributes, "src")->value.value, "c.gif/");
    // A second read replaces the earlier attributes, and an unclosed quote runs to the end of the
    // text.
    ReadTagAttributes("a href=\"never closed", attributes);
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0].value.value, "never closed");
}

TEST(ModernPageScan, ImageSetNamesInStyleSheetsAreModernOnly)
{
    const std::string sheet = "a { b: -webkit-image-set(\"x.png\" 1x, 'y.png' type(\"image/avif\") 2x) }";
    for (const bool modern : {false, true}) {
        RecordingLinkSink sink;
        // The second CssScanOptions field turns on reading image-set names, here with the -webkit-
        // prefix. The type() string inside a candidate is not reported, and the sheet comes back
        // unchanged.
        CssScanner scanner(sink, CssScanOptions{true, modern});
        std::string out;
        ASSERT_TRUE(scanner.scanBlock(sheet, out) && scanner.finish(out));
        EXPECT_EQ(out, sheet);
        const std::vector<Link> expected =
            modern ? std::vector<Link>{{"x.png", Embedded}, {"y.png", Embedded}} : std::vector<Link>{};
        EXPECT_EQ(sink.links, expected) << modern;
    }
}

} // namespace
} // namespace vorrabine
