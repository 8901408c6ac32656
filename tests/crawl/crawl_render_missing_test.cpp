#include "tests/crawl/crawl_fixture.h"

namespace vorrabine::test {
namespace {

// Without a renderer program (a build without the browser engine) pages that need rendering
// are saved as fetched: the first one says why, once, and the crawl goes on.
TEST_F(CrawlFixture, WithoutARendererPagesAreSavedAsFetchedAndTheCrawlGoesOn)
{
    controller.settings().modernPages = true;
    controller.settings().renderPages = Settings::RenderWhenNeeded;
    controller.setRenderProgram((saveDir.path() / "no-renderer" / "vorrabine-render").string());
    const std::string shell = "<html><body><div id=\"root\"></div><script src=\"app.js\"></script>";
    serve("/", shell + "<a href=\"b.html\">b</a></body></html>");
    serve("/b.html", shell + "</body></html>");
    serve("/app.js", "document.getElementById('root').textContent = 'built';", "text/javascript");
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(log.countContaining("Error rendering "), 1) << log.dump();
    EXPECT_EQ(log.countContaining("could not be started"), 1) << log.dump();
    EXPECT_EQ(log.countContaining("1 saved as fetched after the renderer failed"), 1) << log.dump();
    EXPECT_EQ(saved("b.html"), shell + "</body></html>");
    EXPECT_NE(saved("index.html").find("<a href=\"b.html\">"), std::string::npos) << saved("index.html");
    EXPECT_EQ(controller.stats().renderFailures(), 1);
}

} // namespace
} // namespace vorrabine::test
