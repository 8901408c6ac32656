/*
 * Tests PageNeedsRendering on named HTML strings, and each name is printed on failure. A page
 * needs rendering when an app root element is empty, when a noscript asks for JavaScript, or when
 * visible text is scarce beside scripts. A page with enough visible text does not, nor does one
 * without scripts or without a body element.
 */
#include "crawl/render_need.h"

#include <gtest/gtest.h>

#include <string>

namespace vorrabine {
namespace {

TEST(RenderNeed, PagesBuiltByScriptsNeedRenderingAndPagesWithTextDoNot)
{
    // 400 characters are enough to count as content; several cases put the same text inside title,
    // style, script or a comment to show that text there does not count.
    const std::string text(400, 'x');
    struct Case {
        const char* name;
        std::string html;
        bool needs;
    };
    // The last case ends in an unclosed tag, which must not stop the scan: the empty root found
    // before it still decides.
    const Case cases[] = {
        {"empty app root", "<html><body><div id=\"root\"></div></body></html>", true},
        {"empty app root, spaces inside", "<body><div class='x' id='app'>\n  </div><p>" + text + "</p>", true},
        {"Next.js root", "<body><div id=\"__next\"></div><script src=a.js></script>", true},
        {"script and a loading text", "<body><main>Loading…</main><script src=\"/app.js\"></script></body>", true},
        {"noscript asking for JavaScript",
         "<body><noscript>You need to enable JavaScript to run this app.</noscript><p>" + text
             + "</p><script></script>",
         true},
        {"manual page with scripts", "<body><h1>Manual</h1><p>" + text + "</p><script>var a = 1;</script></body>",
         false},
        {"short page without scripts", "<body><p>Hello</p></body>", false},
        {"text only in scripts and styles",
         "<head><title>" + text + "</title><style>" + text + "</style></head><body><script>" + text + "</script>",
         true},
        {"text in a comment", "<body><!-- " + text + " --><script src=x.js></script>", true},
        {"filled app root", "<body><div id=\"root\"><p>" + text + "</p></div><script src=x.js></script>", false},
        {"noscript about something else", "<body><noscript><img src=pixel.gif></noscript><p>" + text + "</p>", false},
        {"no body element", "<script src=x.js></script>" + text, false},
        {"unclosed tag at the end", "<body><script src=x.js></script><div id=\"root\"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageNeedsRendering(c.html), c.needs) << c.name;
}

} // namespace
} // namespace vorrabine
