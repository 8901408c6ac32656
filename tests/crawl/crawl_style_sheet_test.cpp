/*
 * Checks that, with modernPages on, a crawl follows only the url() functions in a fetched style
 * sheet. Class names and custom properties that merely contain "url" must not be taken as
 * references. The server's logger records every path asked for, and the test compares that set
 * with the expected paths and checks that no saved file name contains "--".
 */
#include "tests/crawl/crawl_fixture.h"

#include <filesystem>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

class CrawlStyleSheet : public CrawlFixture {};

// A theme sheet as sites ship it: the class ".token.url" and a variable are no references.
TEST_F(CrawlStyleSheet, OnlyUrlFunctionsAreReferences)
{
    std::mutex lock;
    std::set<std::string> asked;
    // The logger may run on server threads, so every access to the set goes under the mutex.
    server.server().set_logger([&](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard guard(lock);
        asked.insert(req.path);
    });
    serve("/",
          "<html><head><link rel=\"stylesheet\" href=\"lib/themes/theme.css\"></head>"
          "<body style=\"--url-shade: var(--shade)\">x</body></html>");
    serve("/lib/themes/theme.css",
          ":root{--codeblock-operator:#9a6e3a}\n"
          ".token.url{color:var(--codeblock-operator)}\n"
          ".token.entity,.token.url,.language-css .token.string{background:hsla(0,0%,100%,.5)}\n"
          ".a-url { border-image: var(--url-border) }\n"
          ".bg{background:URL( \"bg.png\" )}\n",
          "text/css");
    serve("/lib/themes/bg.png", "\x89PNG", "image/png");
    controller.settings().modernPages = true;

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    {
        std::lock_guard guard(lock);
        // The set must hold exactly these four paths; the mixed-case URL() with spaces and quotes
        // still resolves to bg.png.
        EXPECT_EQ(asked, (std::set<std::string>{"/", "/robots.txt", "/lib/themes/theme.css", "/lib/themes/bg.png"}));
    }
    EXPECT_EQ(requests("/lib/themes/bg.png"), 1);
    for (const auto& entry : fs::recursive_directory_iterator(saveDir.path()))
        EXPECT_EQ(entry.path().filename().string().find("--"), std::string::npos) << entry.path();
    EXPECT_EQ(controller.stats().failed(), 0) << log.dump();
}

} // namespace
} // namespace vorrabine::test
