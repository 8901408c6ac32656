/*
 * Runs a crawl of 31 pages on three workers while the test thread keeps flipping two view flags in
 * the shared settings. The loop goes on until the crawl has ended and at least two toggles have
 * happened. Afterwards both flags are set back, and the test checks that the flag word equals its
 * starting value and that every page completed.
 */
#include "tests/crawl/crawl_fixture.h"

#include <chrono>
#include <future>
#include <thread>

namespace vorrabine::test {
namespace {

class CrawlViewFlags : public CrawlFixture {};

// The window's view toggles write the flags while every worker reads them (run under
// ThreadSanitizer, a race fails the test).
TEST_F(CrawlViewFlags, ViewFlagsToggledDuringACrawl)
{
    constexpr int PageCount = 30;
    std::string home = "<html><body>";
    for (int i = 0; i < PageCount; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        home += "<a href=\"" + path + "\">x</a>";
        serve(path, "<html><body>page " + std::to_string(i) + "</body></html>");
    }
    serve("/", home + "</body></html>");
    controller.settings().maxThreads = 3;
    startServer();
    Settings& settings = controller.settings();
    const std::uint32_t before = settings.flags;

    auto crawling =
        std::async(std::launch::async, [this] { return RunCrawl(controller, server.url("/"), CrawlTimeout); });
    int toggles = 0;
    // The loop runs on after the crawl finishes until there have been two toggles, so a very fast
    // crawl still sees both flags written.
    while (crawling.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || toggles < 2) {
        (void)settings.toggleFlag(Settings::showLinkTitles);
        settings.setFlag(Settings::showInfoEntries, toggles % 2 == 0);
        ++toggles;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // An odd number of toggles leaves showLinkTitles inverted, so one more toggle restores it.
    // showInfoEntries is set back from the saved word instead.
    if (toggles % 2 != 0)
        (void)settings.toggleFlag(Settings::showLinkTitles);
    settings.setFlag(Settings::showInfoEntries, (before & Settings::showInfoEntries) != 0);

    EXPECT_EQ(crawling.get(), CrawlOutcome::Complete) << log.dump();
    EXPECT_EQ(static_cast<std::uint32_t>(settings.flags), before);
    EXPECT_EQ(controller.stats().completed(), PageCount + 1);
}

} // namespace
} // namespace vorrabine::test
