/*
 * Tests the style sheet scanner. The scanner copies a sheet block by block into an output string,
 * reports each url(...) and @import reference to a link sink, and writes the sink's replacement in
 * place of the value. RecordingLinkSink records each reported value with its flags and answers
 * from its replacements map. The tests cover which tokens count as references, identical output
 * for any block size, optional line-end mending, a cap on reference length, and a failing sink.
 */
#include "crawl/css_scanner.h"
#include "tests/crawl/recording_link_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrabine {
namespace {

using Link = RecordingLinkSink::Link;

// Feeds the sheet in slices of blockSize, then calls finish to flush what is still held. For
// example, a 10-byte sheet with blockSize 4 gives slices of 4, 4 and 2 bytes, since substr stops
// at the end.
std::string scanCss(RecordingLinkSink& sink, std::string_view sheet, std::size_t blockSize, CssScanOptions options = {})
{
    CssScanner scanner(sink, options);
    std::string out;
    for (std::size_t at = 0; at < sheet.size(); at += blockSize)
        EXPECT_TRUE(scanner.scanBlock(sheet.substr(at, blockSize), out));
    EXPECT_TRUE(scanner.finish(out));
    return out;
}

TEST(CssScanner, RewritesUrlReferencesKeepingQuotesAndBlanks)
{
    struct Case {
        const char* sheet;
        const char* out;
        std::vector<Link> links;
    };
    // Each case gives the sheet, its expected copy and the values reported, all with flags 0.
    // Values with no entry in the replacements are copied as written.
    const std::vector<Case> cases = {
        {"a{background:url(img/a.png)}", "a{background:url(../img/a.png)}", {{"img/a.png", 0}}},
        {"a{background:url('img/a.png')}", "a{background:url('../img/a.png')}", {{"img/a.png", 0}}},
        {"a{background:URL( \"img/a.png\" )}", "a{background:URL( \"../img/a.png\" )}", {{"img/a.png", 0}}},
        {"a{background:url(other.png)}", "a{background:url(other.png)}", {{"other.png", 0}}},
        // A changed value loses a leading "/"; an unchanged one is left alone.
        {"a{b:url(root.png)}", "a{b:url(abs/root.png)}", {{"root.png", 0}}},
        {"a{b:url(/site.png)}", "a{b:url(/site.png)}", {{"/site.png", 0}}},
        // References inside the document and empty ones make no record.
        {"a{filter:url(#blur)}", "a{filter:url(#blur)}", {}},
        {"a{b:url()}", "a{b:url()}", {}},
        // Imports, by url(...) or by a quoted name.
        {"@import url(print.css);", "@import url(css/print.css);", {{"print.css", 0}}},
        {"@import \"print.css\" screen;", "@import \"css/print.css\" screen;", {{"print.css", 0}}},
        {"@IMPORT 'print.css';", "@IMPORT 'css/print.css';", {{"print.css", 0}}},
        {"@import\"#x\";", "@import\"#x\";", {}},
        // Only the function token "url(" opens a reference: "url" as a name of its own,
        // "(" right after it. A class, property or variable name holding "url" opens none.
        {"/* url */ a{color:rgb(1,2,3)}", "/* url */ a{color:rgb(1,2,3)}", {}},
        {".token.url{color:var(--codeblock-operator)}", ".token.url{color:var(--codeblock-operator)}", {}},
        {"a{--url-color:var(--x);b:myurl(y.png);c:url (z.png);d:url-x(w.png)}",
         "a{--url-color:var(--x);b:myurl(y.png);c:url (z.png);d:url-x(w.png)}",
         {}},
        {"a{b:_url(y.png);c:\xc3\xa9url(z.png);d:url2(w.png)}",
         "a{b:_url(y.png);c:\xc3\xa9url(z.png);d:url2(w.png)}",
         {}},
        {".url,.x{b:Url(img/a.png)}", ".url,.x{b:Url(../img/a.png)}", {{"img/a.png", 0}}},
        {"a{b:calc(1px) url(img/a.png),url(other.png)}",
         "a{b:calc(1px) url(../img/a.png),url(other.png)}",
         {{"img/a.png", 0}, {"other.png", 0}}},
        {"a{content:\"u r l\"} b{c:calc(1px)}", "a{content:\"u r l\"} b{c:calc(1px)}", {}},
        // Unfinished at the end of the sheet: written as found.
        {"a{b:url(never", "a{b:url(never", {}},
        {"@import \"never", "@import \"never", {}},
    };
    for (const Case& c : cases) {
        // A fresh sink per case, so recorded links do not carry over. 4096 exceeds every sheet, so
        // each one is scanned in a single block.
        RecordingLinkSink sink;
        sink.replacements = {
            {"img/a.png", "../img/a.png"}, {"root.png", "/abs/root.png"}, {"print.css", "css/print.css"}};
        EXPECT_EQ(scanCss(sink, c.sheet, 4096), c.out) << c.sheet;
        EXPECT_EQ(sink.links, c.links) << c.sheet;
    }
}

TEST(CssScanner, FeedingTheSheetInSmallBlocksGivesTheSameCopy)
{
    const std::string sheet =
        "@import url(\"base.css\");\r@import 'print.css' print;\r\n"
        "body { background: url( img/bg.png ) no-repeat; }\r"
        ".x { list-style: URL('img/dot.gif') } /* url */ .y { w: calc(2px) }\n"
        "h { b: image-set(\"a.png\" 1x) } i { c: iImage-Set('b.png' 2x) } j { d: image-sex('c.png') }\n"
        "k { e: image image-set(\"d.png\" 1x) }\n"
        ".token.url{color:var(--codeblock-operator)} .a-url { b: var(--url-x) } .u { c: Url(x) }";
    // The first option field keeps line ends as they are; the second turns on modern scanning.
    // Without modern scanning five references are found: base.css, print.css, img/bg.png,
    // img/dot.gif and x.
    struct Case {
        CssScanOptions options;
        std::size_t links = 0;
    };
    // Modern sheets also name a.png, b.png and d.png; of the names holding "url" only the
    // last one's "Url(" is a reference.
    for (const Case& c :
         {Case{{true, false}, 5}, Case{{false, false}, 5}, Case{{true, true}, 8}, Case{{false, true}, 8}}) {
        RecordingLinkSink reference;
        reference.replacements = {{"img/bg.png", "bg.png"}, {"print.css", "p.css"}, {"b.png", "B.png"}};
        // The reference copy comes from the whole sheet fed in one block. Every block size from 1
        // to 20 must give the same bytes and the same links in the same order, so tokens such as
        // url(, @import and \r\n that are split across blocks must still be joined.
        const std::string whole = scanCss(reference, sheet, sheet.size(), c.options);
        EXPECT_EQ(reference.links.size(), c.links) << c.options.modern;
        for (std::size_t blockSize = 1; blockSize <= 20; ++blockSize) {
            RecordingLinkSink sink;
            sink.replacements = reference.replacements;
            EXPECT_EQ(scanCss(sink, sheet, blockSize, c.options), whole)
                << "block size " << blockSize << (c.options.modern ? ", modern" : "");
            EXPECT_EQ(sink.links, reference.links);
        }
    }
}

TEST(CssScanner, LineEndsAreMendedOnlyWhenAsked)
{
    RecordingLinkSink sink;
    EXPECT_EQ(scanCss(sink, "a\rb\r\nc\r", 4096), "a\rb\r\nc\r");
    // With the first option false, a lone \r becomes \r\n and an existing \r\n stays a single line
    // end, so c\r\rd comes out with two line ends.
    EXPECT_EQ(scanCss(sink, "a\rb\r\nc\r\rd", 4096, CssScanOptions{false}), "a\r\nb\r\nc\r\n\r\nd");
}

TEST(CssScanner, AHugeDataUrlIsCopiedWithoutReachingTheSink)
{
    RecordingLinkSink sink;
    // The data URL is longer than MaxUrlText, so it is copied unchanged and never reported, and
    // scanning still goes on to find x.png after it.
    const std::string sheet =
        "a{b:url(data:image/png;base64," + std::string(CssScanner::MaxUrlText + 100, 'Q') + ")} c{d:url(x.png)}";
    EXPECT_EQ(scanCss(sink, sheet, 4096), sheet);
    EXPECT_EQ(sink.links, (std::vector<Link>{{"x.png", 0}}));
}

TEST(CssScanner, AnExceptionFromTheSinkFailsTheScan)
{
    RecordingLinkSink sink;
    // The sink throws when asked about bad.png; the scanner turns the exception into a false
    // result and a failure message instead of letting it escape.
    sink.throwOn = "bad.png";
    CssScanner scanner(sink);
    std::string out;
    EXPECT_FALSE(scanner.scanBlock("a{b:url(bad.png)}", out));
    EXPECT_FALSE(scanner.failure().empty());
    // Once failed, the scanner stays failed: later blocks and finish return false, and good.png is
    // never reported.
    EXPECT_FALSE(scanner.scanBlock("a{b:url(good.png)}", out));
    EXPECT_FALSE(scanner.finish(out));
    EXPECT_TRUE(sink.links.empty());
}

} // namespace
} // namespace vorrabine
