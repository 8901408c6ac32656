/*
 * Exercises the crawl's page rendering against a test server that serves a script-built site and
 * small inline pages. The fixture turns rendering on when needed, with a ten-second limit, and
 * points the controller at the render program. Each test then serves pages, crawls from a start
 * path and inspects the saved copies through record, copyOf and savedPages. One test opens saved
 * copies in a headless browser after the server has stopped, and it skips when the browser binary
 * is absent. The later tests cover the never and always settings, passing cookies and the user
 * agent to the renderer, a script that never yields, and a renderer killed in mid-page.
 */
#include "tests/crawl/crawl_fixture.h"
#include "tests/render/script_site.h"

#include "crawl/crawl_stats.h"
#include "platform/render_client.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Number of items in the served catalogue; the route list, the lower bound on rendered pages and
// the items JSON all grow with it.
constexpr int ItemCount = 5;
// Fixed browser path; the offline test skips when nothing is there.
constexpr const char* Chromium = "/usr/bin/chromium";

// The document a browser shows for a saved page opened from disk, with every network
// request sent to a proxy that is not there.
std::string OfflineDocument(const fs::path& page)
{
    // The proxy makes every fetch fail, so only what the saved file and its local neighbours hold
    // can appear. --no-sandbox is added only when running as root. timeout caps a hung browser at
    // 60 seconds, and stderr is dropped so that only the dumped DOM is read.
    const std::string command = std::string("timeout 60 ") + Chromium + " --headless --disable-gpu"
        + (::geteuid() == 0 ? " --no-sandbox" : "") + " --proxy-server=127.0.0.1:9 --dump-dom 'file://" + page.string()
        + "' 2>/dev/null";
    std::string document;
    // When popen fails the result is the empty string, so the callers' find checks fail instead of
    // crashing.
    if (FILE* output = ::popen(command.c_str(), "r")) {
        char block[4096];
        std::size_t got = 0;
        // Reads 4096-byte blocks until fread returns 0, at end of output or on error.
        while ((got = std::fread(block, 1, sizeof block, output)) > 0)
            document.append(block, got);
        ::pclose(output);
    }
    return document;
}

class RenderCrawlTest : public CrawlFixture {
protected:
    // The base SetUp runs first so the controller has its defaults before the render settings
    // override them; tests that need other values change them after this and before they crawl.
    void SetUp() override
    {
        CrawlFixture::SetUp();
        Settings& settings = controller.settings();
        settings.modernPages = true;
        settings.renderPages = Settings::RenderWhenNeeded;
        settings.renderSeconds = 10;
        controller.setRenderProgram(VORRABINE_RENDER_PROGRAM);
    }

    // The saved copy of a path of the test server; empty when it has none.
    std::string copyOf(const std::string& path)
    {
        // A missing record, or one that is not Complete, gives the empty string, so a failed
        // download shows up as a failed find rather than a read of an absent file.
        LinkRecord* found = record(path);
        if (!found || found->state() != LinkState::Complete)
            return {};
        return readFile(found->localPath());
    }

    // Every saved page of the crawl.
    std::vector<fs::path> savedPages() const
    {
        std::vector<fs::path> pages;
        // Walks the whole save folder, subfolders included, and keeps only .html files, so saved
        // images, JSON and the cookies file are left out.
        for (const auto& entry : fs::recursive_directory_iterator(saveDir.path()))
            if (entry.path().extension() == ".html")
                pages.push_back(entry.path());
        return pages;
    }
};

// Crawls the script site from its root and checks each route's copy for its script-built text and
// for the absence of script tags. It then checks that lazy images are saved and linked relatively,
// and that every local reference in every saved page names an existing file.
TEST_F(RenderCrawlTest, EveryRouteOfTheScriptSiteIsSavedWithItsTextAndNoReferenceIsDangling)
{
    ServeScriptSite(server.server(), ItemCount);
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    struct Route {
        std::string path;
        std::string text;
    };
    // Each entry pairs a route with a text that only the page's scripts put there; with ItemCount
    // 5 the loop below adds /app/items/1 to /app/items/5, for 11 routes in all.
    std::vector<Route> routes = {
        {"/", "Script site home"},        // links built by a script
        {"/late.html", "Late page text"}, // a link added after a timer
        {"/docs/", "The guide text comes from Markdown"},
        {"/app/all", "Item 3 title"}, // a route only the router names
        {"/feed/", "Feed item 3.3"},  // the third batch of the scrolled list
        {"/gallery/", "alt=\"third\""},
    };
    for (int i = 1; i <= ItemCount; ++i)
        routes.push_back({"/app/items/" + std::to_string(i), "Item " + std::to_string(i) + " text from JSON"});
    for (const Route& route : routes) {
        const std::string copy = copyOf(route.path);
        EXPECT_NE(copy.find(route.text), std::string::npos) << route.path << "\n" << copy;
        // Every copy checked here must have been saved with no <script tag left in it.
        EXPECT_EQ(copy.find("<script"), std::string::npos) << route.path << ": scripts stay in the copy";
    }
    // A route with no file extension must still be saved with an .html extension, and its record's
    // info must say that it was rendered.
    LinkRecord* route = record("/app/items/2");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(fs::path(route->localPath()).extension(), ".html") << route->localPath();
    EXPECT_NE(route->info().find("Rendered and saved as"), std::string::npos) << route->info();

    // The lazy images and the banner set by script are saved and referenced locally.
    const std::string gallery = copyOf("/gallery/");
    for (const char* image : {"/gallery/pic1.svg", "/gallery/pic3.svg", "/gallery/banner.svg", "/app/data/2.json"}) {
        LinkRecord* object = record(image);
        ASSERT_NE(object, nullptr) << image;
        EXPECT_EQ(object->state(), LinkState::Complete) << image;
        EXPECT_TRUE(fs::is_regular_file(object->localPath())) << image;
    }
    // The gallery copy names pic3.svg relative to its own folder and never uses the server path
    // /gallery/banner.svg, so it works when opened from disk.
    EXPECT_NE(gallery.find("src=\"pic3.svg\""), std::string::npos) << gallery;
    EXPECT_NE(gallery.find("banner.svg"), std::string::npos) << gallery;
    EXPECT_EQ(gallery.find("/gallery/banner.svg"), std::string::npos) << gallery;

    int checked = 0;
    for (const fs::path& page : savedPages()) {
        for (const std::string& reference : References(readFile(page))) {
            // Absolute http(s) links, empty references and fragment-only anchors are skipped;
            // rfind at position 0 is a prefix test.
            if (reference.rfind("http", 0) == 0 || reference.empty() || reference[0] == '#')
                continue;
            ++checked;
            // Each remaining reference is resolved from the page's own folder through
            // FileOfReference and must exist on disk.
            EXPECT_TRUE(fs::exists(FileOfReference(page.parent_path(), reference)))
                << page << " points at the missing " << reference;
        }
    }
    // Requiring more than 20 checked references keeps the loop from passing when References finds
    // nothing.
    EXPECT_GT(checked, 20);
    EXPECT_EQ(controller.stats().renderFailures(), 0) << log.dump();
    // Six fixed routes plus one per item: 6 + 5 = 11 with the default count.
    EXPECT_GE(controller.stats().rendered(), 6 + ItemCount);
    // The whole crawl must log exactly one entry containing " pages rendered".
    EXPECT_EQ(log.countContaining(" pages rendered"), 1) << log.dump();
}

// Opens four copies in a headless browser after the test server has stopped, showing that their
// text lives in the saved files and needs no fetch when viewed.
TEST_F(RenderCrawlTest, TheCopyShowsTheRenderedTextInABrowserWithoutNetwork)
{
    if (!fs::exists(Chromium))
        GTEST_SKIP() << "no " << Chromium;
    ServeScriptSite(server.server(), ItemCount);
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    std::map<std::string, fs::path> pages;
    // The ASSERT guarantees that the second record lookup on the next line is non-null.
    for (const char* path : {"/docs/", "/app/items/4", "/feed/", "/app/all"}) {
        ASSERT_NE(record(path), nullptr) << path;
        pages[path] = record(path)->localPath();
    }
    // With the server gone, any text that still needed a fetch at view time would be missing from
    // the dumped DOM.
    server.stop();
    const std::map<std::string, std::string> texts = {{"/docs/", "The guide text comes from Markdown"},
                                                      {"/app/items/4", "Item 4 text from JSON"},
                                                      {"/feed/", "Feed item 3.3"},
                                                      {"/app/all", "Item 5 title"}};
    for (const auto& [path, text] : texts) {
        const std::string document = OfflineDocument(pages[path]);
        EXPECT_NE(document.find(text), std::string::npos) << path << "\n" << document;
    }
}

// With RenderNever the docs page keeps its loading shell and its script tags, the script's text
// never appears, and links that only a script writes are never found.
TEST_F(RenderCrawlTest, WithRenderingOffTheShellIsSavedAsFetched)
{
    controller.settings().renderPages = Settings::RenderNever;
    ServeScriptSite(server.server(), ItemCount);
    ASSERT_EQ(crawl("/docs/"), CrawlOutcome::Complete) << log.dump();
    const std::string docs = copyOf("/docs/");
    EXPECT_NE(docs.find("Loading…"), std::string::npos) << docs;
    EXPECT_NE(docs.find("<script"), std::string::npos) << docs;
    EXPECT_EQ(docs.find("Rendered guide"), std::string::npos) << docs;
    // /app/ is linked only from script, so without rendering no record exists for it.
    EXPECT_EQ(record("/app/"), nullptr) << "a link only the script writes";
    EXPECT_EQ(controller.stats().rendered() + controller.stats().renderFailures(), 0);
    // No log entry may contain "rendered" at all, which also rules out the summary line.
    EXPECT_EQ(log.countContaining("rendered"), 0) << log.dump();
}

TEST_F(RenderCrawlTest, ThePageSettingDecidesWhichPagesRender)
{
    // 300 characters of plain text; a rendered copy loses them because the script overwrites the
    // paragraph.
    const std::string text(300, 'w');
    // A page that reads well without its script; the script would mark the copy.
    const std::string page = "<html><body><p id=\"t\">" + text
        + "</p><script>document.getElementById('t').textContent = 'SCRIPT' + ' RAN';</script></body></html>";
    struct Case {
        std::uint32_t setting;
        std::string path;
        bool rendered;
    };
    // Under RenderWhenNeeded this page stays as fetched; under RenderAlways it is rendered.
    const Case cases[] = {{Settings::RenderWhenNeeded, "/manual1.html", false},
                          {Settings::RenderAlways, "/manual2.html", true}};
    for (const Case& c : cases)
        serve(c.path, page);
    for (const Case& c : cases) {
        controller.settings().renderPages = c.setting;
        ASSERT_EQ(crawl(c.path), CrawlOutcome::Complete) << log.dump();
        const std::string copy = copyOf(c.path);
        // Both checks turn on the rendered flag: a rendered copy holds the marker and has lost the
        // original text, while an unrendered copy is the reverse.
        EXPECT_EQ(copy.find("SCRIPT RAN") != std::string::npos, c.rendered) << c.setting << "\n" << copy;
        EXPECT_EQ(copy.find(text) == std::string::npos, c.rendered) << c.setting;
    }
}

TEST_F(RenderCrawlTest, TheRendererSendsTheCrawlsCookiesAndUserAgent)
{
    const fs::path cookies = saveDir.path() / "cookies.txt";
    std::ofstream(cookies) << "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tmember42\n";
    Settings& settings = controller.settings();
    settings.cookieFile = cookies.string();
    settings.userAgent = "RenderingAgent/7";
    std::vector<std::string> seen;
    // The /whoami handler runs on a server thread, so seen is guarded by this lock.
    std::mutex seenLock;
    serve("/member.html",
          "<html><body><div id=\"root\"></div><script>fetch('/whoami').then(function (r) { return r.text(); })"
          ".then(function (t) { document.getElementById('root').textContent = t + ' / ' + document.cookie"
          " + ' / ' + navigator.userAgent; });</script></body></html>");
    serveWith("/whoami", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(seenLock);
        seen.push_back(req.get_header_value("Cookie") + " " + req.get_header_value("User-Agent"));
        res.set_content("signed in", "text/plain");
    });
    ASSERT_EQ(crawl("/member.html"), CrawlOutcome::Complete) << log.dump();
    EXPECT_NE(copyOf("/member.html").find("signed in / sid=member42 / RenderingAgent/7"), std::string::npos)
        << copyOf("/member.html");
    // The lock is taken again before seen is read, because server threads may still be writing to
    // it.
    std::lock_guard lock(seenLock);
    ASSERT_FALSE(seen.empty());
    // The first /whoami request must carry exactly the cookie pair and the user agent, joined by a
    // space in the handler.
    EXPECT_EQ(seen.front(), "sid=member42 RenderingAgent/7");
}

// Limits rendering to 2 seconds. A page with an endless loop must fail once and be saved as
// fetched, and the page it links to must still be rendered.
TEST_F(RenderCrawlTest, APageWhoseScriptNeverYieldsIsSavedAsFetchedAndTheCrawlGoesOn)
{
    controller.settings().renderSeconds = 2;
    serve("/loop.html",
          "<html><body><div id=\"root\"></div><script>while (true) {}</script>"
          "<a href=\"next.html\">next</a></body></html>");
    serve("/next.html",
          "<html><body><div id=\"app\"></div><script>document.getElementById('app').textContent = "
          "'Built after the loop';</script></body></html>");
    ASSERT_EQ(crawl("/loop.html"), CrawlOutcome::Complete) << log.dump();
    // Exactly one error entry names the looping page.
    EXPECT_EQ(log.countContaining("Error rendering " + server.url("/loop.html")), 1) << log.dump();
    EXPECT_NE(copyOf("/loop.html").find("while (true)"), std::string::npos);
    // next.html is linked only from the looping page; its script-built text shows that a working
    // renderer is available after the failure.
    EXPECT_NE(copyOf("/next.html").find("Built after the loop"), std::string::npos) << "a fresh renderer";
    EXPECT_EQ(controller.stats().renderFailures(), 1);
    // One failure and one success: the looping page and next.html.
    EXPECT_EQ(controller.stats().rendered(), 1);
}

// The busy page fetches /tick every 100 ms, and the first /tick kills the renderer. The failure
// must be logged as a stopped renderer for that page, and later pages must still render.
TEST_F(RenderCrawlTest, AKilledRendererFailsItsPageAndIsStartedAgain)
{
    std::atomic<bool> killed{false};
    // The page keeps the network busy, so it renders until the renderer is killed.
    serve("/busy.html",
          "<html><body><div id=\"root\"></div><script>setInterval(function () { fetch('/tick'); }, 100);"
          "</script><a href=\"/docs/\">docs</a></body></html>");
    // exchange(true) returns the previous value, so only the first request that sees a live
    // renderer pid sends SIGKILL; later ticks just answer.
    serveWith("/tick", [this, &killed](const httplib::Request&, httplib::Response& res) {
        const pid_t pid = controller.renderer().processId();
        if (pid > 0 && !killed.exchange(true))
            ::kill(pid, SIGKILL);
        res.set_content("{}", "application/json");
    });
    // The site's catch-all handler goes last, after the test's own paths.
    ServeScriptSite(server.server(), ItemCount);
    ASSERT_EQ(crawl("/busy.html"), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(killed.load());
    EXPECT_EQ(log.countContaining("Error rendering " + server.url("/busy.html") + " - The renderer stopped"), 1)
        << log.dump();
    EXPECT_NE(copyOf("/busy.html").find("setInterval"), std::string::npos);
    // /docs/ is rendered after the kill, which requires a renderer that was started again.
    EXPECT_NE(copyOf("/docs/").find("Rendered guide"), std::string::npos) << log.dump();
}

} // namespace
} // namespace vorrabine::test
