#include "tests/crawl/crawl_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_dir.h"

#include "platform/render_client.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A Stop while a page renders ends the crawl at once, as it ends a transfer: the page is
// neither saved as fetched nor called a rendering failure, and waits for the next run.
TEST_F(CrawlFixture, AStopWhileAPageRendersEndsTheCrawlAndKeepsThePageForTheNextRun)
{
    const TempDir programs;
    const fs::path marker = programs.path() / "rendering";
    const fs::path renderer = programs.path() / RenderProgramName;
    // Starts, says so, and never answers.
    std::ofstream(renderer) << "#!/bin/sh\ntouch '" << marker.string() << "'\nexec sleep 60\n";
    fs::permissions(renderer, fs::perms::owner_all);
    controller.setRenderProgram(renderer.string());
    controller.settings().modernPages = true;
    controller.settings().renderPages = Settings::RenderAlways;
    controller.settings().renderSeconds = 60;
    serve("/", "<html><body><div id=\"root\"></div><script src=\"app.js\"></script></body></html>");
    startServer();

    auto running =
        std::async(std::launch::async, [this] { return RunCrawl(controller, server.url("/"), CrawlTimeout); });
    ASSERT_TRUE(eventually([&] { return fs::exists(marker); })) << log.dump();
    const auto stopped = std::chrono::steady_clock::now();
    controller.stop(true);
    EXPECT_EQ(running.get(), CrawlOutcome::Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
    EXPECT_FALSE(fs::exists(savedPath("index.html")));
    EXPECT_EQ(controller.resumeListSize(), 1u);
    EXPECT_EQ(log.countContaining("Error rendering"), 0) << log.dump();
    EXPECT_EQ(controller.stats().renderFailures(), 0);
    EXPECT_EQ(controller.renderer().processId(), -1) << "the renderer is ended with the crawl";
}

} // namespace
} // namespace vorrabine::test
